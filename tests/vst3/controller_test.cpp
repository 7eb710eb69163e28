// The edit controller's own parameter values, as a host's generic view and its project loading
// rely on them: what the host sets or restores shows at once, whether or not the processor runs,
// and what the processor changes itself (notes, the loudness decay, automation sent to it alone)
// reaches the controller through the link between the two.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/instrument_state.h"
#include "core/parameter_table.h"
#include "formats/vst3/parameters.h"
#include "formats/vst3/programs.h"
#include "hosting/vst3/host_objects.h"
#include "tests/vst3/vst3_fixture.h"

namespace quorvane::testing {
namespace {

using hosting::vst3::MemoryStream;

// A normalized value as the controller keeps it: the instrument's 32-bit value, normalized.
double asKept(vst3::IEditController &controller, ParameterIndex index, double normalized) {
    const auto id = static_cast<vst3::ParamID>(index);
    return controller.plainParamToNormalized(id, static_cast<float>(controller.normalizedParamToPlain(id, normalized)));
}

// The path's one clamp: whatever a host sends, the plain value lies inside the parameter's range.
TEST(Vst3Parameters, EveryNormalizedValueBecomesAPlainValueInsideTheRange) {
    const double sent[] = {-1e300,
                           -1.0,
                           -0.0,
                           0.0,
                           1e-300,
                           0.5,
                           std::nextafter(1.0, 0.0),
                           1.0,
                           1.0 + 1e-12,
                           1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
    for (const ParameterInfo &info : kParameters) {
        for (const double normalized : sent) {
            const float plain = vst3adapter::toPlain(info.index, normalized);
            EXPECT_GE(plain, info.lowerLimit) << info.name << " at " << normalized;
            EXPECT_LE(plain, info.upperLimit) << info.name << " at " << normalized;
        }
        EXPECT_EQ(vst3adapter::toPlain(info.index, 1.0), info.upperLimit) << info.name;
    }
}

TEST(Vst3Controller, AValueTheHostSetsShowsAtOnceAndStaysWithTheEngineStopped) {
    auto instance = makeVst3Instance();
    vst3::IEditController &controller = *instance->controller();
    const std::array<double, kNumParameters> set{0.8, 0.1, 0.3, 0.95, 0.2, 0.65, 0.4};
    for (const ParameterInfo &parameter : kParameters) {
        ASSERT_EQ(controller.setParamNormalized(parameter.index, set[parameter.index]), vst3::kResultOk);
        EXPECT_EQ(controller.getParamNormalized(parameter.index),
                  asKept(controller, parameter.index, set[parameter.index]))
            << parameter.name;
    }
    // A generic slider reads its value back after every move; nothing processes in between.
    for (int read = 0; read < 3; ++read)
        for (const ParameterInfo &parameter : kParameters)
            EXPECT_EQ(controller.getParamNormalized(parameter.index),
                      asKept(controller, parameter.index, set[parameter.index]))
                << parameter.name << ", read " << read;
    // Past the seven and the program change there is no parameter.
    EXPECT_EQ(controller.setParamNormalized(vst3adapter::kProgramChangeId + 1, 0.5), vst3::kInvalidArgument);
}

TEST(Vst3Controller, AStateHandedToTheControllerAloneShowsAtOnce) {
    auto instance = makeVst3Instance();
    const ParameterValues values{0.25f, 0.1f, 0.9f, 0.7f, 0.33f, 1.0f, 0.0f};
    const auto bytes = encodeState(values);
    MemoryStream stream(std::vector<char>(bytes.begin(), bytes.end()));
    ASSERT_EQ(instance->controller()->setComponentState(&stream), vst3::kResultOk);
    for (const ParameterInfo &parameter : kParameters) {
        const double normalized = instance->parameterNormalized(parameter.index);
        EXPECT_EQ(static_cast<float>(instance->controller()->normalizedParamToPlain(parameter.index, normalized)),
                  values[parameter.index])
            << parameter.name;
    }
}

TEST(Vst3Controller, TheProcessorsOwnChangesReachTheController) {
    auto instance = makeVst3Instance();
    vst3::IEditController &controller = *instance->controller();
    ASSERT_EQ(controller.setParamNormalized(kFrqTarg, 0.1), vst3::kResultOk);
    ASSERT_EQ(controller.setParamNormalized(kAmpDcy, 0.0), vst3::kResultOk);

    // A note sets both targets; automation sent to the processor alone moves a knob.
    const unsigned char on[3] = {0x90, 81, 100};
    instance->queueMidi(0, on, 3);
    instance->queueParameter(kFrqRate, 0, 0.75);
    ASSERT_EQ(instance->render(64), vst3::kResultOk);
    const double note = controller.getParamNormalized(kFrqTarg);
    EXPECT_EQ(static_cast<float>(controller.normalizedParamToPlain(kFrqTarg, note)), pitchTargetOfNote(81));
    EXPECT_EQ(controller.getParamNormalized(kFrqRate), 0.75);
    const double loud = controller.getParamNormalized(kAmpTarg);
    EXPECT_EQ(controller.getParamNormalized(kAmpDcy), 0.0) << "the host's own value, which the processor never got";

    // Released, the loudness target decays block by block, and the controller follows.
    const unsigned char off[3] = {0x80, 81, 0};
    instance->queueMidi(0, off, 3);
    instance->queueParameter(kAmpDcy, 0, 1.0);
    ASSERT_EQ(instance->render(512), vst3::kResultOk);
    EXPECT_LT(controller.getParamNormalized(kAmpTarg), loud);
    EXPECT_EQ(controller.getParamNormalized(kFrqTarg), note);

    // And the host's next value shows at once again.
    ASSERT_EQ(controller.setParamNormalized(kAmpTarg, 0.6), vst3::kResultOk);
    EXPECT_EQ(controller.getParamNormalized(kAmpTarg), asKept(controller, kAmpTarg, 0.6));
}

}  // namespace
}  // namespace quorvane::testing
