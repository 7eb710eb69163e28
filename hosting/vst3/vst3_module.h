// Opening a VST 3 bundle (or the binary inside one) and reading its factory.
#pragma once

#include <memory>
#include <string>

#include "interfaces/vst3.h"

namespace quorvane::hosting::vst3 {

// The folder inside `Contents` that holds this build's binary: "x86_64-linux", "x86_64-win" or
// "x86-win".
const char *bundleArchitecture();

// The binary a host loads from `path`: for a bundle folder `Name.vst3`, the file
// `Name.vst3/Contents/<architecture>/Name.so` on Linux (`Name.vst3` on Windows); a plain file is
// taken as the binary itself.
std::string bundleBinary(const std::string &path);

class Vst3Module {
public:
    // Loads the module, calls its entry (ModuleEntry on Linux, InitDll on Windows where present)
    // and reads its factory. On failure returns null and sets `error` to one line.
    static std::unique_ptr<Vst3Module> load(const std::string &path, std::string &error);

    // Releases the factory, calls the module's exit and unloads it. Every object made from the
    // factory must have been released first.
    ~Vst3Module();
    Vst3Module(const Vst3Module &) = delete;
    Vst3Module &operator=(const Vst3Module &) = delete;

    ::vst3::IPluginFactory *factory() const { return factory_; }
    // The factory's newer faces, or null when it has not got them.
    ::vst3::IPluginFactory2 *factory2() const { return factory2_; }
    const std::string &binaryPath() const { return binary_; }

private:
    Vst3Module() = default;

    void *handle_ = nullptr;
    bool entered_ = false;
    ::vst3::IPluginFactory *factory_ = nullptr;
    ::vst3::IPluginFactory2 *factory2_ = nullptr;
    std::string binary_;
};

}  // namespace quorvane::hosting::vst3
