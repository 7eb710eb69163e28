// Loading a VST 2 module from a file and finding its entry point.
#pragma once

#include <memory>
#include <string>

#include "interfaces/vst2.h"

namespace quorvane::hosting::vst2 {

class Vst2Module {
public:
    // Loads the module at `path`. On failure returns null and sets `error` to one line
    // saying why (missing file, not a loadable module, no VST 2 entry point).
    static std::unique_ptr<Vst2Module> load(const std::string &path, std::string &error);

    ~Vst2Module();
    Vst2Module(const Vst2Module &) = delete;
    Vst2Module &operator=(const Vst2Module &) = delete;

    // `VSTPluginMain` where the module has it, otherwise `main`.
    ::vst2::EntryProc entry() const { return entry_; }
    const std::string &path() const { return path_; }

private:
    Vst2Module(void *handle, ::vst2::EntryProc entry, std::string path);

    void *handle_;
    ::vst2::EntryProc entry_;
    std::string path_;
};

// The file name a module of this build carries next to the running executable
// ("Quorvane.dll" on Windows, "Quorvane.so" elsewhere).
std::string moduleNextToExecutable(const std::string &baseName);

}  // namespace quorvane::hosting::vst2
