// What the LV2 tests share: where the bundle is, and the DSP binary driven by hand, as a host
// would, for the cases a lilv host never makes (ports left unconnected, odd rates).
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "hosting/lv2/lv2_instance.h"

namespace quorvane::testing {

std::string bundleDirectory();

// Loads the built bundle through lilv; fails the test when it cannot.
std::unique_ptr<hosting::lv2::Lv2Instance> loadBundle(const hosting::lv2::Lv2Settings &settings);

// The DSP binary, opened once per process.
class DspBinary {
public:
    static const LV2_Descriptor &descriptor();
};

class TestUridMap {
public:
    TestUridMap();
    LV2_URID map(const char *uri);
    const LV2_Feature *const *features() const { return features_.data(); }

private:
    static LV2_URID callback(LV2_URID_Map_Handle handle, const char *uri);
    std::unordered_map<std::string, LV2_URID> ids_;
    LV2_URID_Map map_{this, callback};
    LV2_Feature feature_{LV2_URID__map, &map_};
    std::vector<const LV2_Feature *> features_{&feature_, nullptr};
};

}  // namespace quorvane::testing
