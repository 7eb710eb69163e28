// The built Quorvane.vst3 bundle, loaded as a host loads it, once per test executable.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hosting/vst3/vst3_instance.h"
#include "hosting/vst3/vst3_module.h"

namespace quorvane::testing {

// The bundle folder next to the test executable.
std::string vst3BundlePath();
const hosting::vst3::Vst3Module &vst3Module();

// A fresh instance at `rate` with blocks of up to `blockSize`; fails the test if it cannot be made.
std::unique_ptr<hosting::vst3::Vst3Instance> makeVst3Instance(double rate = 44100.0, std::int32_t blockSize = 512);

// Renders `frames` in blocks of up to the instance's block size; the left channel, after checking
// that the right one is the same.
std::vector<float> renderVst3(hosting::vst3::Vst3Instance &instance, std::int32_t frames);

}  // namespace quorvane::testing
