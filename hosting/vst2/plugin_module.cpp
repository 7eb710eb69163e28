/*
 * Loads a VST 2 module and holds it open for as long as its PluginModule lives. load() checks the
 * path, maps the library and looks up its entry point, giving back either an owning object or null
 * with error set to one message. The platform's loader calls sit behind four helpers with one
 * signature each, so load() is the same on Windows and elsewhere. Effects made through the entry
 * point run the library's code, so the PluginModule must outlive them.
 */
#include "hosting/vst2/plugin_module.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quorvane::host {
namespace {

#if defined(_WIN32)
constexpr const char *kModuleSuffix = ".dll";

void *openLibrary(const std::string &path, std::string &error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
        error = "cannot load " + path + ": not a loadable module (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void *>(module);
}

void *findSymbol(void *handle, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void closeLibrary(void *handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

std::filesystem::path executablePath() {
    char buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::filesystem::path(std::string(buffer, length));
}
#else
constexpr const char *kModuleSuffix = ".so";

void *openLibrary(const std::string &path, std::string &error) {
    // A name without a slash would send dlopen searching the library path instead of opening
    // the file that was checked to exist. RTLD_LOCAL keeps the module's symbols to itself, as a
    // host loading many plug-ins needs.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at its
    // first call during a render.
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message once read, so the pointer is kept and tested instead of
        // calling it twice.
        const char *reason = dlerror();
        error = "cannot load " + path + ": not a loadable module (" + (reason != nullptr ? reason : "unknown") + ")";
    }
    return handle;
}

void *findSymbol(void *handle, const char *name) {
    return dlsym(handle, name);
}

void closeLibrary(void *handle) {
    dlclose(handle);
}

std::filesystem::path executablePath() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}
#endif

}  // namespace

PluginModule::PluginModule(void *handle, vst2::EntryProc entry, std::string path)
    : handle_(handle), entry_(entry), path_(std::move(path)) {}

PluginModule::~PluginModule() {
    // Runs the module's own unload code and may unmap it, after which entry_ must not be called.
    closeLibrary(handle_);
}

std::unique_ptr<PluginModule> PluginModule::load(const std::string &path, std::string &error) {
    std::error_code status;
    // Links are followed, so a link to a regular file passes; the error_code overload reports a
    // missing file through its type instead of throwing.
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
    // Older modules export their entry point as main, so that name is tried second.
    if (symbol == nullptr) symbol = findSymbol(handle, "main");
    if (symbol == nullptr) {
        // No PluginModule owns the handle yet, so this path has to close it itself.
        closeLibrary(handle);
        error = "cannot load " + path + ": not a VST 2 module (no VSTPluginMain or main entry point)";
        return nullptr;
    }
    return std::unique_ptr<PluginModule>(new PluginModule(handle, reinterpret_cast<vst2::EntryProc>(symbol), path));
}

std::string moduleNextToExecutable(const std::string &baseName) {
    // With the program at /opt/app/host, "synth" gives /opt/app/synth.so, whatever the current
    // directory is.
    return (executablePath().parent_path() / (baseName + kModuleSuffix)).string();
}

}  // namespace quorvane::host
