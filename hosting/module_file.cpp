#include "hosting/module_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvane::hosting {
namespace {

// A little- or big-endian whole number of `bytes` bytes.
std::uint64_t number(const unsigned char *at, std::size_t bytes, bool bigEndian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{at[bigEndian ? bytes - 1 - i : i]} << (8 * i);
    return value;
}

// Whether [offset, offset + length) lies within a file of `size` bytes, without overflowing.
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

std::string cutShort(const char *what, std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    const std::uint64_t end = length > UINT64_MAX - offset ? UINT64_MAX : offset + length;
    return "the file is cut short: its " + std::string(what) + " reach byte " + std::to_string(end) +
           ", and it ends at byte " + std::to_string(size);
}

// ELF: the program header table, and every segment's bytes in the file, which the loader maps.
std::string elfFault(const ReadBytes &read, std::uint64_t size) {
    unsigned char header[64] = {};
    const bool wide = size >= 5 && read(4, header + 4, 1) && header[4] == 2;
    const std::size_t headerSize = wide ? 64 : 52;
    if (size < headerSize || !read(0, header, headerSize)) return "the file is cut short inside its ELF header";
    const unsigned char kind = header[4];
    const unsigned char order = header[5];
    // Classes and byte orders the ELF standard does not define: the loader refuses them itself.
    if ((kind != 1 && kind != 2) || (order != 1 && order != 2)) return {};
    const bool big = order == 2;
    const std::uint64_t tableOffset = wide ? number(header + 32, 8, big) : number(header + 28, 4, big);
    const std::uint64_t entrySize = number(header + (wide ? 54 : 42), 2, big);
    const std::uint64_t entries = number(header + (wide ? 56 : 44), 2, big);
    const std::size_t expectedEntrySize = wide ? 56 : 32;
    // An entry of another size is one the loader refuses to read.
    if (entries == 0 || entrySize != expectedEntrySize) return {};
    if (!fits(tableOffset, entries * entrySize, size))
        return cutShort("program headers", tableOffset, entries * entrySize, size);
    for (std::uint64_t index = 0; index < entries; ++index) {
        unsigned char entry[56];
        if (!read(tableOffset + index * entrySize, entry, expectedEntrySize)) return "the file cannot be read";
        const std::uint64_t type = number(entry, 4, big);
        const std::uint64_t offset = wide ? number(entry + 8, 8, big) : number(entry + 4, 4, big);
        const std::uint64_t length = wide ? number(entry + 32, 8, big) : number(entry + 16, 4, big);
        constexpr std::uint64_t kUnusedEntry = 0;
        if (type == kUnusedEntry || length == 0) continue;
        if (!fits(offset, length, size)) return cutShort("segments", offset, length, size);
    }
    return {};
}

// PE: the headers, the section table and each section's bytes, as far as the section uses them.
std::string peFault(const ReadBytes &read, std::uint64_t size) {
    unsigned char dos[64];
    if (size < sizeof dos || !read(0, dos, sizeof dos)) return "the file is cut short inside its DOS header";
    const std::uint64_t peOffset = number(dos + 0x3C, 4, false);
    unsigned char pe[24];
    constexpr std::uint64_t kPeHeaderSize = sizeof pe;
    if (!fits(peOffset, kPeHeaderSize, size)) return cutShort("headers", peOffset, kPeHeaderSize, size);
    if (!read(peOffset, pe, sizeof pe)) return "the file cannot be read";
    // Not a PE image (an old DOS or 16-bit program): the loader refuses it itself.
    if (std::memcmp(pe, "PE\0\0", 4) != 0) return {};
    const std::uint64_t sections = number(pe + 6, 2, false);
    const std::uint64_t optionalSize = number(pe + 20, 2, false);
    constexpr std::uint64_t kSectionEntrySize = 40;
    const std::uint64_t table = peOffset + kPeHeaderSize + optionalSize;
    if (!fits(table, sections * kSectionEntrySize, size))
        return cutShort("headers", table, sections * kSectionEntrySize, size);
    for (std::uint64_t index = 0; index < sections; ++index) {
        unsigned char entry[kSectionEntrySize];
        if (!read(table + index * kSectionEntrySize, entry, sizeof entry)) return "the file cannot be read";
        const std::uint64_t virtualSize = number(entry + 8, 4, false);
        const std::uint64_t rawSize = number(entry + 16, 4, false);
        const std::uint64_t rawOffset = number(entry + 20, 4, false);
        // The raw size is rounded up to the file alignment; past the section's own size that is
        // padding, which a last section may leave out of the file.
        const std::uint64_t used = virtualSize != 0 && virtualSize < rawSize ? virtualSize : rawSize;
        if (used != 0 && !fits(rawOffset, used, size)) return cutShort("sections", rawOffset, used, size);
    }
    return {};
}

}  // namespace

std::string moduleLayoutFault(const ReadBytes &read, std::uint64_t size) {
    unsigned char magic[4] = {};
    if (size < 2 || !read(0, magic, size < 4 ? 2 : 4)) return {};
    if (size >= 4 && std::memcmp(magic,
                                 "\x7F"
                                 "ELF",
                                 4) == 0)
        return elfFault(read, size);
    if (magic[0] == 'M' && magic[1] == 'Z') return peFault(read, size);
    return {};
}

std::string regularFileRefusal(const std::string &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return "no such file";
#if defined(ELOOP)
        if (errno == ELOOP) return "a symbolic link in a loop";
#endif
        return std::strerror(errno);
    }
    if (S_ISREG(status.st_mode)) return {};
    if (S_ISDIR(status.st_mode)) return "a directory, not a file";
    if (S_ISFIFO(status.st_mode)) return "a FIFO, not a regular file";
#if defined(S_ISSOCK)
    if (S_ISSOCK(status.st_mode)) return "a socket, not a regular file";
#endif
    if (S_ISCHR(status.st_mode)) return "a character device, not a regular file";
#if defined(S_ISBLK)
    if (S_ISBLK(status.st_mode)) return "a block device, not a regular file";
#endif
    return "not a regular file";
}

std::string moduleFileRefusal(const std::string &path) {
    if (std::string refusal = regularFileRefusal(path); !refusal.empty()) return refusal;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::strerror(errno);
    std::string fault;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        const auto size = static_cast<std::uint64_t>(status.st_size);
        const ReadBytes read = [file](std::uint64_t offset, void *into, std::size_t count) {
            // Beyond what a long offset holds, the file cannot reach either.
            if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
#if defined(_WIN32)
            if (_fseeki64(file, static_cast<long long>(offset), SEEK_SET) != 0) return false;
#else
            if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
#endif
            return std::fread(into, 1, count, file) == count;
        };
        fault = moduleLayoutFault(read, size);
    }
    std::fclose(file);
    return fault;
}

}  // namespace quorvane::hosting
