// The module's factory: what a host's scanner reads (the classes, their categories and names), and
// where it creates the processor and the controller.
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "core/fixed_text.h"
#include "core/identity.h"
#include "formats/vst3/classes.h"
#include "formats/vst3/com_object.h"
#include "formats/vst3/entry.h"

namespace quorvane::vst3adapter {
namespace {

// The interface level we were written against, which hosts show and some check for its prefix.
constexpr char kSdkVersion[] = "VST 3.7.0";
constexpr char kSubCategories[] = "Instrument|Synth";

struct ClassEntry {
    const vst3::Uid *cid;
    const char *category;
    const char *subCategories;
    vst3::FUnknown *(*create)();
};

const ClassEntry kClasses[] = {
    {&kProcessorId, vst3::kAudioModuleClass, kSubCategories, &createProcessor},
    {&kControllerId, vst3::kComponentControllerClass, "", &createController},
};
constexpr vst3::int32 kClassCount = static_cast<vst3::int32>(std::size(kClasses));

// Copies text into a fixed field of the host's, cut to fit and terminated, and zeroes the rest of
// the field, so that no byte of it is left as the host's memory had it.
template <class Char, std::size_t N>
void copyText(Char (&field)[N], std::string_view text) {
    for (Char &each : field) each = Char{};
    copyToField(field, text);
}

const ClassEntry *entryAt(vst3::int32 index) {
    return index >= 0 && index < kClassCount ? &kClasses[index] : nullptr;
}

template <class Info>
void describe(const ClassEntry &entry, Info &info) {
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.cid, entry.cid->bytes, 16);
    info.cardinality = vst3::kManyInstances;
    copyText(info.category, entry.category);
    copyText(info.name, identity::kName);
}

template <class Info>
void describeFully(const ClassEntry &entry, Info &info) {
    describe(entry, info);
    // The processor and the controller share the instrument in memory: they cannot run apart.
    info.classFlags = 0;
    copyText(info.subCategories, entry.subCategories);
    copyText(info.vendor, identity::kVendor);
    copyText(info.version, identity::kVersionText);
    copyText(info.sdkVersion, kSdkVersion);
}

class Factory final : public ComObject<Factory, vst3::IPluginFactory3> {
public:
    bool findInterface(const char *iid, void **object) {
        return offer<vst3::IPluginFactory3, vst3::IPluginFactory2, vst3::IPluginFactory, vst3::FUnknown>(this, iid,
                                                                                                         object);
    }

    // Host's scanning or loading thread, like the rest of the factory.
    vst3::tresult VST3_METHOD getFactoryInfo(vst3::PFactoryInfo *info) override {
        if (info == nullptr) return vst3::kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        copyText(info->vendor, identity::kVendor);
        copyText(info->url, identity::kVendorUrl);
        copyText(info->email, identity::kVendorEmail);
        info->flags = vst3::PFactoryInfo::kUnicode;
        return vst3::kResultOk;
    }
    vst3::int32 VST3_METHOD countClasses() override { return kClassCount; }
    vst3::tresult VST3_METHOD getClassInfo(vst3::int32 index, vst3::PClassInfo *info) override {
        const ClassEntry *entry = entryAt(index);
        if (entry == nullptr || info == nullptr) return vst3::kInvalidArgument;
        describe(*entry, *info);
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD getClassInfo2(vst3::int32 index, vst3::PClassInfo2 *info) override {
        const ClassEntry *entry = entryAt(index);
        if (entry == nullptr || info == nullptr) return vst3::kInvalidArgument;
        describeFully(*entry, *info);
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW *info) override {
        const ClassEntry *entry = entryAt(index);
        if (entry == nullptr || info == nullptr) return vst3::kInvalidArgument;
        describeFully(*entry, *info);
        return vst3::kResultOk;
    }
    // Nothing of ours needs the host's context before an instance exists.
    vst3::tresult VST3_METHOD setHostContext(vst3::FUnknown *) override { return vst3::kResultOk; }

    vst3::tresult VST3_METHOD createInstance(vst3::FIDString cid, vst3::FIDString iid, void **object) override {
        if (object == nullptr) return vst3::kInvalidArgument;
        *object = nullptr;
        for (const ClassEntry &entry : kClasses) {
            if (!entry.cid->matches(cid)) continue;
            vst3::FUnknown *created = entry.create();
            if (created == nullptr) return vst3::kOutOfMemory;
            const vst3::tresult result = created->queryInterface(iid, object);
            created->release();
            return result;
        }
        return vst3::kInvalidArgument;
    }

private:
    friend class ComObject<Factory, vst3::IPluginFactory3>;
    ~Factory() = default;
};

}  // namespace

vst3::IPluginFactory *createFactory() {
    return new (std::nothrow) Factory;
}

}  // namespace quorvane::vst3adapter
