// Modules the host tests load from next to the test executable, each loaded once.
#pragma once

#include <memory>
#include <string>

#include "hosting/vst2/vst2_instance.h"
#include "hosting/vst2/vst2_module.h"

namespace quorvane::host::testing {

using hosting::vst2::Vst2Instance;
using hosting::vst2::Vst2Module;

// The plug-in that records what it receives (see fixtures/event_recorder_plugin.cpp), in its
// processReplacing build and in its accumulating-only build.
inline constexpr const char *kRecorder = "event_recorder_fixture";
inline constexpr const char *kAccumulatingRecorder = "accumulating_recorder_fixture";
inline constexpr const char *kQuorvane = "Quorvane";

const Vst2Module &moduleNamed(const std::string &baseName);

// A new instance of the named module; the test program stops when it cannot be created.
std::unique_ptr<Vst2Instance> instantiate(const std::string &baseName, const InstanceSettings &settings = {});

}  // namespace quorvane::host::testing
