/*
 * Opens a plug-in library, runs its entry's init and copies what the factory says about its
 * plug-ins into strings the host owns, so later lookups need not go back to the descriptors. The
 * order in load is fixed: library, entry symbol, version check, init, factory, descriptors. Until
 * init has succeeded, a failing step closes the library itself; from then on a ClapModule owns the
 * handle and the entry, and its destructor undoes both.
 */
#include "hosting/clap/clap_module.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "hosting/loaded_library.h"

namespace quorvane::hosting::clap {
namespace {

// A plug-in that lists more than this is taken as broken rather than read to the end.
constexpr std::uint32_t kMaxPlugins = 1024;
constexpr std::size_t kMaxFeatures = 256;

}  // namespace

// strnlen stops at the limit, so text without a terminator is not read beyond it: with a limit of
// 4, "abcdef" comes back as "abcd".
std::string readPluginText(const char *text, std::size_t limit) {
    if (text == nullptr) return {};
    std::string result(text, strnlen(text, limit));
    for (char &c : result) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // turn into '?', spoiling UTF-8 names. A tab, 0x09, does become '?'.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return result;
}

bool ClapDescription::hasFeature(const std::string &feature) const {
    for (const std::string &each : features)
        if (each == feature) return true;
    return false;
}

ClapModule::ClapModule(void *handle, const ::clap::PluginEntry *entry, std::string path)
    : handle_(handle), entry_(entry), path_(std::move(path)) {}

ClapModule::~ClapModule() {
    // deinit is code inside the library, so it has to run before the library is unloaded.
    if (entry_->deinit != nullptr) entry_->deinit();
    closeLibrary(handle_);
}

std::unique_ptr<ClapModule> ClapModule::load(const std::string &path, std::string &error) {
    std::error_code status;
    // Anything there but a module file the library loader refuses, and says what it is.
    if (!std::filesystem::exists(path, status)) {
        error = "cannot load " + path + ": no such file";
        return nullptr;
    }
    void *handle = openLibrary(path, error);
    if (handle == nullptr) return nullptr;
    const auto *entry = static_cast<const ::clap::PluginEntry *>(findSymbol(handle, "clap_entry"));
    const std::string prefix = "cannot load " + path + ": ";
    if (entry == nullptr) {
        closeLibrary(handle);
        error = prefix + "not a CLAP module (no clap_entry)";
        return nullptr;
    }
    if (!::clap::isCompatible(entry->clapVersion) || entry->init == nullptr || entry->getFactory == nullptr) {
        closeLibrary(handle);
        error = prefix + "its clap_entry is of an interface level we cannot speak";
        return nullptr;
    }
    // The absolute path, as the interface asks, so that a module can find files beside itself.
    const std::string absolute = std::filesystem::absolute(path, status).string();
    if (!entry->init(absolute.c_str())) {
        closeLibrary(handle);
        error = prefix + "its entry refused to initialise";
        return nullptr;
    }
    // From here on, returning null destroys the module, which calls deinit and closes the handle;
    // closing it by hand as well would do so twice.
    std::unique_ptr<ClapModule> module(new ClapModule(handle, entry, path));
    module->factory_ = static_cast<const ::clap::PluginFactory *>(entry->getFactory(::clap::kPluginFactoryId));
    const ::clap::PluginFactory *factory = module->factory_;
    if (factory == nullptr || factory->getPluginCount == nullptr || factory->getPluginDescriptor == nullptr ||
        factory->createPlugin == nullptr) {
        error = prefix + "no plug-in factory";
        return nullptr;
    }
    const std::uint32_t count = std::min(factory->getPluginCount(factory), kMaxPlugins);
    for (std::uint32_t index = 0; index < count; ++index) {
        const ::clap::PluginDescriptor *descriptor = factory->getPluginDescriptor(factory, index);
        // An empty id could not be looked up, since find takes it to mean the first plug-in.
        if (descriptor == nullptr || descriptor->id == nullptr || descriptor->id[0] == '\0') continue;
        ClapDescription description;
        description.clapVersion = descriptor->clapVersion;
        description.id = readPluginText(descriptor->id);
        description.name = readPluginText(descriptor->name);
        description.vendor = readPluginText(descriptor->vendor);
        description.url = readPluginText(descriptor->url);
        description.version = readPluginText(descriptor->version);
        description.description = readPluginText(descriptor->description, 4096);
        if (descriptor->features != nullptr) {
            // The list ends at a null pointer; the count stops the walk after 256 entries if none
            // turns up.
            for (std::size_t feature = 0; feature < kMaxFeatures && descriptor->features[feature] != nullptr; ++feature)
                description.features.push_back(readPluginText(descriptor->features[feature]));
        }
        module->plugins_.push_back(std::move(description));
    }
    return module;
}

const ClapDescription *ClapModule::find(const std::string &id) const {
    // The pointer returned leads into plugins_, so it lasts no longer than the module. Where two
    // plug-ins share an id, the first is found.
    if (id.empty()) return plugins_.empty() ? nullptr : &plugins_.front();
    for (const ClapDescription &plugin : plugins_)
        if (plugin.id == id) return &plugin;
    return nullptr;
}

}  // namespace quorvane::hosting::clap
