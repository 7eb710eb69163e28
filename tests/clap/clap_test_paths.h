// Where the tests find the CLAP modules of this build: next to the test executable, as every
// module of the build is, on every platform and under Wine.
#pragma once

#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quorvane {

inline std::filesystem::path testExecutableDirectory() {
#if defined(_WIN32)
    char buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::filesystem::path(std::string(buffer, length)).parent_path();
#else
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
#endif
}

// `baseName` with the .clap suffix, beside the running test.
inline std::string clapTestModule(const std::string &baseName) {
    return (testExecutableDirectory() / (baseName + ".clap")).string();
}

}  // namespace quorvane
