// What the process holds in memory, for benchmarks that count what instances cost.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace quorvane::bench {

// Resident memory, in bytes, after the allocator has given back what it holds free: what the
// instances hold is then all that remains of them.
inline double residentBytes() {
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Resident memory less the pages backed by files, the module's code and data among them: what
// the process holds of its own. The kernel maps a file's pages in large pieces around the one
// read (a module's data read at one header brings the artwork beside it), and every process that
// loads the module shares them, so they are no instance's cost.
inline double privateBytes() {
    malloc_trim(0);
    long pages = 0, resident = 0, shared = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld %ld", &pages, &resident, &shared) != 3) resident = shared = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident - shared) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace quorvane::bench
