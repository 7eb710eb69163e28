/*
 * Loads a plug-in library and finds its entry point, keeping the library open for as long as the
 * Vst2Module lives. The path is checked first, so that common mistakes get a plain message instead
 * of the system loader's. A separate helper builds the path of a module lying beside the running
 * executable, with the suffix of the platform.
 */
#include "hosting/vst2/vst2_module.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "hosting/loaded_library.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quorvane::hosting::vst2 {
namespace {

using hosting::closeLibrary;
using hosting::findSymbol;
using hosting::openLibrary;

#if defined(_WIN32)
constexpr const char *kModuleSuffix = ".dll";

std::filesystem::path executablePath() {
    char buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::filesystem::path(std::string(buffer, length));
}
#else
constexpr const char *kModuleSuffix = ".so";

// A failed read gives an empty path instead of an exception, and moduleNextToExecutable then
// returns the bare file name.
std::filesystem::path executablePath() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}
#endif

}  // namespace

Vst2Module::Vst2Module(void *handle, ::vst2::EntryProc entry, std::string path)
    : handle_(handle), entry_(entry), path_(std::move(path)) {}

// Once this has run, the pointer from entry() must no longer be called.
Vst2Module::~Vst2Module() {
    closeLibrary(handle_);
}

std::unique_ptr<Vst2Module> Vst2Module::load(const std::string &path, std::string &error) {
    std::error_code status;
    // The overload with an error code does not throw; a missing file comes back as a file type and
    // is reported below. Symbolic links are followed, so a link to a module passes as a regular
    // file.
    const std::filesystem::file_status file = std::filesystem::status(path, status);
    if (file.type() == std::filesystem::file_type::directory) {
        error = "cannot load " + path + ": a directory, not a VST 2 module file";
        return nullptr;
    }
    if (file.type() != std::filesystem::file_type::regular) {
        error = "cannot load " + path + (std::filesystem::exists(file) ? ": not a regular file" : ": no such file");
        return nullptr;
    }
    void *handle = openLibrary(path, error);
    if (handle == nullptr) return nullptr;
    void *symbol = findSymbol(handle, "VSTPluginMain");
    if (symbol == nullptr) symbol = findSymbol(handle, "main");
    if (symbol == nullptr) {
        // No Vst2Module exists yet to close the handle, so it has to be closed here.
        closeLibrary(handle);
        error = "cannot load " + path + ": not a VST 2 module (no VSTPluginMain or main entry point)";
        return nullptr;
    }
    // The constructor is private, which rules out make_unique. From here on the object owns the
    // handle.
    return std::unique_ptr<Vst2Module>(new Vst2Module(handle, reinterpret_cast<::vst2::EntryProc>(symbol), path));
}

std::string moduleNextToExecutable(const std::string &baseName) {
    return (executablePath().parent_path() / (baseName + kModuleSuffix)).string();
}

}  // namespace quorvane::hosting::vst2
