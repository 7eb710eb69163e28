/*
 * Lets a CLAP host list the factory presets and turns a key it hands back into a preset. The host
 * asks the factory for a provider, whose init declares one location inside the plug-in and whose
 * metadata call then walks `factoryPresets()`, giving out each preset's id as its load key.
 * `presetAt` takes the same kind, null location and key and searches the same list, so the ids
 * must match on both sides. A provider lives on the heap from `createProvider` until its destroy
 * call.
 */
#include "formats/clap/clap_presets.h"

#include <cstring>
#include <new>
#include <string_view>

#include "core/identity.h"

namespace quorvane::clap_format {
namespace {

// Longer than any id of ours, so a longer key can be no preset of ours.
constexpr std::size_t kLongestLoadKey = 64;

const clap::PresetProviderDescriptor kProviderDescriptor{clap::kVersion, "org.quorvane.instrument.factory-presets",
                                                         "Quorvane factory presets", ""};

// One provider a host creates: what it needs to know is which indexer it declares to.
struct Provider {
    clap::PresetProvider record;
    const clap::PresetIndexer *indexer;
};

// `createProvider` stores the Provider's own address in `providerData`, which is how the callbacks
// get from the bare record back to the indexer.
const Provider &provider(const clap::PresetProvider *record) {
    return *static_cast<const Provider *>(record->providerData);
}

// The presets live inside the plug-in: one location, and no files to crawl.
bool CLAP_CALL providerInit(const clap::PresetProvider *record) {
    const clap::PresetIndexer *indexer = provider(record).indexer;
    if (indexer->declareLocation == nullptr) return false;
    const clap::PresetLocation location{clap::kPresetIsFactoryContent, "Quorvane factory presets",
                                        clap::kPresetLocationPlugin, nullptr};
    return indexer->declareLocation(indexer, &location);
}

// Frees the record too, as it is a member of the Provider; the indexer is only borrowed and stays.
void CLAP_CALL providerDestroy(const clap::PresetProvider *record) {
    delete static_cast<const Provider *>(record->providerData);
}

bool CLAP_CALL providerMetadata(const clap::PresetProvider *, std::uint32_t locationKind, const char *location,
                                const clap::PresetMetadataReceiver *receiver) {
    // The location is null because `providerInit` declared it so; anything else is not ours to
    // list.
    if (locationKind != clap::kPresetLocationPlugin || location != nullptr || receiver == nullptr ||
        receiver->beginPreset == nullptr)
        return false;
    const clap::UniversalPluginId plugin{"clap", identity::kClapId.data()};
    // A false from `beginPreset` ends the listing early, yet the call still reports success.
    for (const Preset &preset : factoryPresets()) {
        // Ids and names are literals of ours, each one terminated.
        if (!receiver->beginPreset(receiver, preset.name.data(), preset.id.data())) break;
        if (receiver->addPluginId != nullptr) receiver->addPluginId(receiver, &plugin);
        if (receiver->setFlags != nullptr) receiver->setFlags(receiver, clap::kPresetIsFactoryContent);
    }
    return true;
}

const void *CLAP_CALL providerExtension(const clap::PresetProvider *, const char *) {
    return nullptr;
}

std::uint32_t CLAP_CALL providerCount(const clap::PresetDiscoveryFactory *) {
    return 1;
}

const clap::PresetProviderDescriptor *CLAP_CALL providerDescriptor(const clap::PresetDiscoveryFactory *,
                                                                   std::uint32_t index) {
    return index == 0 ? &kProviderDescriptor : nullptr;
}

const clap::PresetProvider *CLAP_CALL createProvider(const clap::PresetDiscoveryFactory *,
                                                     const clap::PresetIndexer *indexer, const char *id) {
    if (indexer == nullptr || id == nullptr || std::strcmp(id, kProviderDescriptor.id) != 0) return nullptr;
    // An allocation failure becomes a null result, not an exception thrown into the host.
    auto *created = new (std::nothrow) Provider{};
    if (created == nullptr) return nullptr;
    created->record = {&kProviderDescriptor, created,           &providerInit,
                       &providerDestroy,     &providerMetadata, &providerExtension};
    created->indexer = indexer;
    return &created->record;
}

const clap::PresetDiscoveryFactory kFactory{&providerCount, &providerDescriptor, &createProvider};

}  // namespace

const clap::PresetDiscoveryFactory &presetDiscoveryFactory() {
    return kFactory;
}

const Preset *presetAt(std::uint32_t locationKind, const char *location, const char *loadKey) {
    if (locationKind != clap::kPresetLocationPlugin || location != nullptr || loadKey == nullptr) return nullptr;
    // The length scan stops after 65 characters: a 64-character key is still compared, while a
    // longer one measures 65 and is refused without reading further.
    const std::string_view key(loadKey, strnlen(loadKey, kLongestLoadKey + 1));
    if (key.size() > kLongestLoadKey) return nullptr;
    for (const Preset &preset : factoryPresets())
        if (preset.id == key) return &preset;
    return nullptr;
}

}  // namespace quorvane::clap_format
