/*
 * Collects presets by playing the host's side of CLAP preset discovery, and loads a chosen one
 * into an instance. discoverPresets creates the module's providers one after another; each
 * declares locations through the indexer callbacks during init, then reports the presets of a
 * location through the receiver callbacks during getMetadata. The callbacks are plain functions,
 * so they share one Indexing object, reached through the data pointer in the struct the provider
 * hands back. Presets pile up there across providers and are filtered by plug-in id at the end.
 */
#include "hosting/clap/clap_presets.h"

#include <sys/stat.h>

#include <cstring>

#include "hosting/host_identity.h"

namespace quorvane::hosting::clap {
namespace {

// A provider indexes no more than a browser would show of one plug-in, whatever it claims.
constexpr std::size_t kMostPresets = 10000;
constexpr std::size_t kMostLocations = 256;

// The three location vectors run in parallel, one entry per declared location. The copied
// PresetLocation still holds the provider's own pointers, so only its kind is read later and the
// text comes from locationTexts. kind and location describe the location being read at the moment.
struct Indexing {
    std::vector<::clap::PresetLocation> locations;
    std::vector<std::string> locationTexts;  // copies of what the provider's pointers held
    std::vector<bool> locationIsNull;
    std::vector<ClapPreset> presets;
    std::uint32_t kind = 0;
    std::string location;
};

Indexing &indexing(const ::clap::PresetIndexer *indexer) {
    return *static_cast<Indexing *>(indexer->indexerData);
}

Indexing &indexing(const ::clap::PresetMetadataReceiver *receiver) {
    return *static_cast<Indexing *>(receiver->receiverData);
}

// Accepted so that the provider carries on, but not recorded: no file is looked for by its type
// here.
bool CLAP_CALL declareFiletype(const ::clap::PresetIndexer *, const ::clap::PresetFiletype *filetype) {
    return filetype != nullptr;
}

bool CLAP_CALL declareLocation(const ::clap::PresetIndexer *indexer, const ::clap::PresetLocation *location) {
    Indexing &self = indexing(indexer);
    if (location == nullptr || self.locations.size() >= kMostLocations) return false;
    self.locations.push_back(*location);
    // readPluginText makes null and "" the same, so the difference is kept apart for the file
    // check in indexProvider.
    self.locationIsNull.push_back(location->location == nullptr);
    self.locationTexts.push_back(readPluginText(location->location, ::clap::kPathSize));
    return true;
}

bool CLAP_CALL declareSoundpack(const ::clap::PresetIndexer *, const ::clap::PresetSoundpack *soundpack) {
    return soundpack != nullptr;
}

const void *CLAP_CALL indexerExtension(const ::clap::PresetIndexer *, const char *) {
    return nullptr;
}

void CLAP_CALL onError(const ::clap::PresetMetadataReceiver *, std::int32_t, const char *) {}

// The provider does not say which location a preset belongs to, so it is taken from the kind and
// location that indexProvider set before calling getMetadata. The limit counts the presets of all
// providers together.
bool CLAP_CALL beginPreset(const ::clap::PresetMetadataReceiver *receiver, const char *name, const char *loadKey) {
    Indexing &self = indexing(receiver);
    if (self.presets.size() >= kMostPresets) return false;
    ClapPreset preset;
    preset.name = readPluginText(name);
    preset.locationKind = self.kind;
    preset.location = self.location;
    // A null key and an empty one both read as "", and loadPreset needs the flag to pass null
    // again.
    preset.hasLoadKey = loadKey != nullptr;
    preset.loadKey = readPluginText(loadKey, ::clap::kPathSize);
    self.presets.push_back(std::move(preset));
    return true;
}

// Applies to the preset begun last, so it has no effect before the first beginPreset. An abi of
// "clap" and an id of "com.acme.synth" are stored as "clap:com.acme.synth".
void CLAP_CALL addPluginId(const ::clap::PresetMetadataReceiver *receiver, const ::clap::UniversalPluginId *id) {
    Indexing &self = indexing(receiver);
    if (id == nullptr || self.presets.empty()) return;
    self.presets.back().pluginIds.push_back(readPluginText(id->abi) + ":" + readPluginText(id->id));
}

// These details are dropped, but the receiver still needs a function in each slot for a provider
// to call.
void CLAP_CALL setSoundpackId(const ::clap::PresetMetadataReceiver *, const char *) {}
void CLAP_CALL setFlags(const ::clap::PresetMetadataReceiver *, std::uint32_t) {}
void CLAP_CALL addCreator(const ::clap::PresetMetadataReceiver *, const char *) {}
void CLAP_CALL setDescription(const ::clap::PresetMetadataReceiver *, const char *) {}
void CLAP_CALL setTimestamps(const ::clap::PresetMetadataReceiver *, std::uint64_t, std::uint64_t) {}
void CLAP_CALL addFeature(const ::clap::PresetMetadataReceiver *, const char *) {}
void CLAP_CALL addExtraInfo(const ::clap::PresetMetadataReceiver *, const char *, const char *) {}

// stat follows symbolic links, so a link to a file counts; a missing path or a folder does not.
bool isRegularFile(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The indexer and the receiver live on this call's stack and point at self, so the provider is
// created, used and destroyed before the function returns.
void indexProvider(const ::clap::PresetDiscoveryFactory &factory, const char *providerId, Indexing &self) {
    ::clap::PresetIndexer indexer{
        ::clap::kVersion,  host::kHostName.data(), "", "", "", &self, &declareFiletype, &declareLocation,
        &declareSoundpack, &indexerExtension};
    const ::clap::PresetProvider *provider = factory.create(&factory, &indexer, providerId);
    if (provider == nullptr) return;
    // Leftovers of the provider before would otherwise be asked of this one. The presets stay, as
    // they add up over all providers.
    self.locations.clear();
    self.locationTexts.clear();
    self.locationIsNull.clear();
    if (provider->init != nullptr && provider->init(provider) && provider->getMetadata != nullptr) {
        ::clap::PresetMetadataReceiver receiver{&self,           &onError,    &beginPreset, &addPluginId,
                                                &setSoundpackId, &setFlags,   &addCreator,  &setDescription,
                                                &setTimestamps,  &addFeature, &addExtraInfo};
        for (std::size_t i = 0; i < self.locations.size(); ++i) {
            // Must be set before getMetadata, during which beginPreset copies both into each new
            // preset.
            self.kind = self.locations[i].kind;
            self.location = self.locationTexts[i];
            if (self.kind == ::clap::kPresetLocationPlugin) {
                provider->getMetadata(provider, self.kind, nullptr, &receiver);
            } else if (self.kind == ::clap::kPresetLocationFile && !self.locationIsNull[i] &&
                       isRegularFile(self.location)) {
                provider->getMetadata(provider, self.kind, self.location.c_str(), &receiver);
            }
        }
    }
    // Reached even when init fails, so a provider that was created is also released.
    if (provider->destroy != nullptr) provider->destroy(provider);
}

}  // namespace

std::vector<ClapPreset> discoverPresets(const ClapModule &module, const std::string &pluginId) {
    const ::clap::PluginEntry &entry = module.entry();
    if (entry.getFactory == nullptr) return {};
    const auto *factory =
        static_cast<const ::clap::PresetDiscoveryFactory *>(entry.getFactory(::clap::kPresetDiscoveryFactoryId));
    // Falls back to the compatibility id for modules that do not answer to the current one.
    if (factory == nullptr)
        factory = static_cast<const ::clap::PresetDiscoveryFactory *>(
            entry.getFactory(::clap::kPresetDiscoveryFactoryIdCompat));
    if (factory == nullptr || factory->count == nullptr || factory->getDescriptor == nullptr ||
        factory->create == nullptr)
        return {};
    Indexing self;
    const std::uint32_t providers = factory->count(factory);
    for (std::uint32_t i = 0; i < providers && i < kMostLocations; ++i) {
        const ::clap::PresetProviderDescriptor *descriptor = factory->getDescriptor(factory, i);
        if (descriptor == nullptr || descriptor->id == nullptr) continue;
        indexProvider(*factory, descriptor->id, self);
    }
    if (pluginId.empty()) return std::move(self.presets);
    std::vector<ClapPreset> forPlugin;
    // The prefix keeps out ids of another plug-in format: with "com.acme.synth" wanted,
    // "vst3:com.acme.synth" does not match.
    const std::string wanted = "clap:" + pluginId;
    for (ClapPreset &preset : self.presets) {
        for (const std::string &id : preset.pluginIds) {
            if (id == wanted) {
                forPlugin.push_back(std::move(preset));
                // The move has taken pluginIds along with the preset, so the inner loop must not
                // go on; it also keeps a preset that names the id twice from being listed twice.
                break;
            }
        }
    }
    return forPlugin;
}

bool loadPreset(const ClapInstance &instance, const ClapPreset &preset) {
    const auto *load = instance.extension<::clap::PluginPresetLoad>(::clap::kExtPresetLoad);
    if (load == nullptr) load = instance.extension<::clap::PluginPresetLoad>(::clap::kExtPresetLoadCompat);
    if (load == nullptr || load->fromLocation == nullptr) return false;
    const bool inPlugin = preset.locationKind == ::clap::kPresetLocationPlugin;
    // Turns the stored empty strings back into the nulls they stood for: no location for a preset
    // inside the plug-in, and no key where none was given.
    return load->fromLocation(instance.plugin(), preset.locationKind, inPlugin ? nullptr : preset.location.c_str(),
                              preset.hasLoadKey ? preset.loadKey.c_str() : nullptr);
}

}  // namespace quorvane::hosting::clap
