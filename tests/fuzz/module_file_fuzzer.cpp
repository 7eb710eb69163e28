// Feeds the module header reader arbitrary bytes as a file: whatever the headers say, it reads
// only within the file (a read it asks for past the end is a fault here, and the sanitizers watch
// its own memory), and it answers with nothing or one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosting/module_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const quorvane::hosting::ReadBytes read = [data, size](std::uint64_t offset, void *into, std::size_t count) {
        if (offset > size || count > size - offset) {
            std::fprintf(stderr, "read of %zu bytes at %llu past the end at %zu\n", count,
                         static_cast<unsigned long long>(offset), size);
            std::abort();
        }
        std::memcpy(into, data + offset, count);
        return true;
    };
    const std::string fault = quorvane::hosting::moduleLayoutFault(read, size);
    if (fault.find('\n') != std::string::npos) std::abort();
    return 0;
}
