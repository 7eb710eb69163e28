/*
 * Turns a path into a loaded module with its factory in hand, and takes it apart again when the
 * object dies. `load` first resolves the binary's path, then fills a half-built `Vst3Module` step
 * by step: library handle, entry call, factory, newer factory. Every early return destroys that
 * object, so the destructor doubles as the clean-up for a failed load and undoes just the steps
 * that were reached. `entered_` records whether the module's exit is owed.
 */
#include "hosting/vst3/vst3_module.h"

#include <filesystem>
#include <system_error>

#include "hosting/loaded_library.h"

namespace quorvane::hosting::vst3 {
namespace {

#if defined(_WIN32)
constexpr const char *kBinarySuffix = ".vst3";
#else
constexpr const char *kBinarySuffix = ".so";
#endif

template <class Proc>
Proc symbol(void *handle, const char *name) {
    return reinterpret_cast<Proc>(hosting::findSymbol(handle, name));
}

}  // namespace

const char *bundleArchitecture() {
#if defined(_WIN32) && defined(_WIN64)
    return "x86_64-win";
#elif defined(_WIN32)
    return "x86-win";
#else
    return "x86_64-linux";
#endif
}

// `/x/Name.vst3/` has an empty filename, so the parent path supplies the stem `Name`; on Linux the
// result is `/x/Name.vst3/Contents/x86_64-linux/Name.so`.
std::string bundleBinary(const std::string &path) {
    std::error_code status;
    const std::filesystem::path bundle(path);
    // With the error code passed in, a missing or unreadable path gives false instead of throwing,
    // and comes back unchanged for `load` to report.
    if (!std::filesystem::is_directory(bundle, status)) return path;
    const std::string name = (bundle.filename().empty() ? bundle.parent_path() : bundle).stem().string();
    return (bundle / "Contents" / bundleArchitecture() / (name + kBinarySuffix)).string();
}

std::unique_ptr<Vst3Module> Vst3Module::load(const std::string &path, std::string &error) {
    std::unique_ptr<Vst3Module> module(new Vst3Module);
    module->binary_ = bundleBinary(path);
    std::error_code status;
    // Anything there but a module file the library loader refuses, and says what it is.
    if (!std::filesystem::exists(module->binary_, status)) {
        error = "cannot load " + path + ": no VST 3 binary at " + module->binary_;
        return nullptr;
    }
    module->handle_ = hosting::openLibrary(module->binary_, error);
    if (module->handle_ == nullptr) return nullptr;

#if defined(_WIN32)
    // InitDll is optional: only one that exists and returns false stops the load, and then
    // `entered_` stays false so ExitDll is not called.
    if (auto init = symbol<::vst3::InitDllProc>(module->handle_, "InitDll"); init != nullptr && !init()) {
        error = "cannot load " + path + ": its InitDll failed";
        return nullptr;
    }
    module->entered_ = true;
#else
    auto entry = symbol<::vst3::ModuleEntryProc>(module->handle_, "ModuleEntry");
    // The exit is looked up before the entry is called, so a module that could not be left again
    // is not entered.
    if (entry == nullptr || symbol<::vst3::ModuleExitProc>(module->handle_, "ModuleExit") == nullptr) {
        error = "cannot load " + path + ": no ModuleEntry and ModuleExit (not a VST 3 module)";
        return nullptr;
    }
    if (!entry(module->handle_)) {
        error = "cannot load " + path + ": its ModuleEntry failed";
        return nullptr;
    }
    module->entered_ = true;
#endif

    auto getFactory = symbol<::vst3::GetFactoryProc>(module->handle_, "GetPluginFactory");
    if (getFactory == nullptr) {
        error = "cannot load " + path + ": no GetPluginFactory (not a VST 3 module)";
        return nullptr;
    }
    module->factory_ = getFactory();
    if (module->factory_ == nullptr) {
        error = "cannot load " + path + ": GetPluginFactory gave no factory";
        return nullptr;
    }
    void *newer = nullptr;
    // A successful query adds a reference of its own, which is why the destructor releases both
    // pointers. Failure here is no error: `factory2_` just stays null.
    if (module->factory_->queryInterface(::vst3::IPluginFactory2::iid.bytes, &newer) == ::vst3::kResultOk && newer)
        module->factory2_ = static_cast<::vst3::IPluginFactory2 *>(newer);
    return module;
}

Vst3Module::~Vst3Module() {
    // Both releases run code inside the module, so they come before its exit and the unloading.
    if (factory2_ != nullptr) factory2_->release();
    if (factory_ != nullptr) factory_->release();
    if (handle_ == nullptr) return;
    if (entered_) {
#if defined(_WIN32)
        if (auto exitDll = symbol<::vst3::ExitDllProc>(handle_, "ExitDll")) exitDll();
#else
        if (auto exitModule = symbol<::vst3::ModuleExitProc>(handle_, "ModuleExit")) exitModule();
#endif
    }
    hosting::closeLibrary(handle_);
}

}  // namespace quorvane::hosting::vst3
