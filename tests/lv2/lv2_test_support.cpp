#include "tests/lv2/lv2_test_support.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/lv2/lv2_ids.h"

namespace quorvane::testing {
namespace {

// The third-party binaries the tests load stay loaded until the process ends, however often lilv
// opens and closes them: what their runtimes allocate when loaded is theirs to give back, and the
// sanitized build's leak checker would report it at exit as our leak.
class KeepBinariesLoaded : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char *path : {"/usr/lib/lv2/Kars.lv2/Kars_dsp.so", "/usr/lib/lv2/Nekobi.lv2/Nekobi_dsp.so"}) {
            dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        }
    }
};

const auto *const keepBinariesLoaded = ::testing::AddGlobalTestEnvironment(new KeepBinariesLoaded);

}  // namespace

std::string bundleDirectory() {
    return QUORVANE_LV2_BUNDLE_DIR;
}

std::unique_ptr<hosting::lv2::Lv2Instance> loadBundle(const hosting::lv2::Lv2Settings &settings) {
    std::string error;
    auto instrument = hosting::lv2::Lv2Instance::load(bundleDirectory(), settings, error);
    EXPECT_NE(instrument, nullptr) << error;
    return instrument;
}

const LV2_Descriptor &DspBinary::descriptor() {
    static const LV2_Descriptor *found = [] {
        const std::string path = bundleDirectory() + "/" + std::string(lv2::kPluginBinary);
        void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            ADD_FAILURE() << dlerror();
            std::abort();
        }
        auto entry = reinterpret_cast<const LV2_Descriptor *(*)(std::uint32_t)>(dlsym(module, "lv2_descriptor"));
        if (entry == nullptr || entry(0) == nullptr) std::abort();
        return entry(0);
    }();
    return *found;
}

TestUridMap::TestUridMap() = default;

LV2_URID TestUridMap::map(const char *uri) {
    auto [where, added] = ids_.try_emplace(uri, static_cast<LV2_URID>(ids_.size() + 1));
    return where->second;
}

LV2_URID TestUridMap::callback(LV2_URID_Map_Handle handle, const char *uri) {
    return static_cast<TestUridMap *>(handle)->map(uri);
}

}  // namespace quorvane::testing
