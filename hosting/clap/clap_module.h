// Loading a CLAP module: opening the file, initialising its entry record, and reading the plug-in
// factory and its descriptors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interfaces/clap.h"

namespace quorvane::hosting::clap {

// What a descriptor says, copied out of the module's memory and cut to sane lengths.
struct ClapDescription {
    std::string id;
    std::string name;
    std::string vendor;
    std::string url;
    std::string version;
    std::string description;
    std::vector<std::string> features;
    ::clap::Version clapVersion{};

    bool hasFeature(const std::string &feature) const;
};

class ClapModule {
public:
    // Opens `path`, calls the entry's `init` with it and reads the factory. On failure returns null
    // and sets `error` to one line (missing file, not a module, no `clap_entry`, an interface level
    // we cannot speak, `init` refused, no plug-in factory).
    static std::unique_ptr<ClapModule> load(const std::string &path, std::string &error);

    // Calls the entry's `deinit`, then unloads the module. Every instance must be gone by then.
    ~ClapModule();
    ClapModule(const ClapModule &) = delete;
    ClapModule &operator=(const ClapModule &) = delete;

    const std::string &path() const { return path_; }
    const ::clap::PluginEntry &entry() const { return *entry_; }
    const ::clap::PluginFactory &factory() const { return *factory_; }
    // The factory's plug-ins in its order; entries whose descriptor is null or has no id are left out.
    const std::vector<ClapDescription> &plugins() const { return plugins_; }
    // The plug-in with this id, or the first when `id` is empty; null if there is none.
    const ClapDescription *find(const std::string &id) const;

private:
    ClapModule(void *handle, const ::clap::PluginEntry *entry, std::string path);

    void *handle_;
    const ::clap::PluginEntry *entry_;
    const ::clap::PluginFactory *factory_ = nullptr;
    std::string path_;
    std::vector<ClapDescription> plugins_;
};

// Text from a plug-in, read no further than `limit` bytes and with control characters shown as
// '?', so that it can be printed safely. Null reads as empty.
std::string readPluginText(const char *text, std::size_t limit = ::clap::kNameSize);

}  // namespace quorvane::hosting::clap
