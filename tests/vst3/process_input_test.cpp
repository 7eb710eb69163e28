// What a host may legally put in one process call beyond what quorvane-host's own lists hold:
// parameter queues of any length (VST 3 sets no limit on their points), and events addressed to
// event buses the plug-in does not have. The block is handed to the processor directly, with
// parameter changes and events of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "core/instrument_state.h"
#include "core/parameter_table.h"
#include "hosting/vst3/host_objects.h"
#include "tests/support/hosted_effect.h"
#include "tests/vst3/vst3_fixture.h"

namespace quorvane::testing {
namespace {

using hosting::vst3::HostObject;

class PointQueue final : public HostObject<vst3::IParamValueQueue> {
public:
    explicit PointQueue(vst3::ParamID id) : id_(id) {}

    vst3::ParamID VST3_METHOD getParameterId() override { return id_; }
    vst3::int32 VST3_METHOD getPointCount() override { return static_cast<vst3::int32>(points_.size()); }
    vst3::tresult VST3_METHOD getPoint(vst3::int32 index, vst3::int32 &offset, vst3::ParamValue &value) override {
        if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) return vst3::kInvalidArgument;
        std::tie(offset, value) = points_[static_cast<std::size_t>(index)];
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD addPoint(vst3::int32 offset, vst3::ParamValue value, vst3::int32 &index) override {
        index = static_cast<vst3::int32>(points_.size());
        points_.emplace_back(offset, value);
        return vst3::kResultOk;
    }

private:
    vst3::ParamID id_;
    std::vector<std::pair<vst3::int32, vst3::ParamValue>> points_;
};

// Queues without a limit, in the order they were added.
class Changes final : public HostObject<vst3::IParameterChanges> {
public:
    vst3::int32 VST3_METHOD getParameterCount() override { return static_cast<vst3::int32>(queues_.size()); }
    vst3::IParamValueQueue *VST3_METHOD getParameterData(vst3::int32 index) override {
        return index >= 0 && static_cast<std::size_t>(index) < queues_.size()
                   ? &queues_[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    vst3::IParamValueQueue *VST3_METHOD addParameterData(const vst3::ParamID &id, vst3::int32 &index) override {
        index = static_cast<vst3::int32>(queues_.size());
        return &queues_.emplace_back(id);
    }

    void add(ParameterIndex parameter, vst3::int32 offset, double value) {
        vst3::int32 index = 0;
        for (PointQueue &queue : queues_)
            if (queue.getParameterId() == static_cast<vst3::ParamID>(parameter)) {
                queue.addPoint(offset, value, index);
                return;
            }
        addParameterData(static_cast<vst3::ParamID>(parameter), index)->addPoint(offset, value, index);
    }

private:
    std::deque<PointQueue> queues_;
};

class Events final : public HostObject<vst3::IEventList> {
public:
    vst3::int32 VST3_METHOD getEventCount() override { return static_cast<vst3::int32>(events_.size()); }
    vst3::tresult VST3_METHOD getEvent(vst3::int32 index, vst3::Event &event) override {
        if (index < 0 || static_cast<std::size_t>(index) >= events_.size()) return vst3::kInvalidArgument;
        event = events_[static_cast<std::size_t>(index)];
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD addEvent(vst3::Event &event) override {
        events_.push_back(event);
        return vst3::kResultOk;
    }

    void noteOn(vst3::int32 bus, vst3::int32 offset, vst3::int16 pitch, float velocity) {
        vst3::Event event{};
        event.busIndex = bus;
        event.sampleOffset = offset;
        event.type = vst3::Event::kNoteOnEvent;
        event.noteOn.pitch = pitch;
        event.noteOn.velocity = velocity;
        event.noteOn.noteId = -1;
        addEvent(event);
    }

private:
    std::vector<vst3::Event> events_;
};

// One process call of `frames` with the given input; the left channel, the right one checked equal.
std::vector<float> process(hosting::vst3::Vst3Instance &instance, vst3::int32 frames, Changes *changes,
                           Events *events) {
    std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size());
    float *channels[2] = {left.data(), right.data()};
    vst3::AudioBusBuffers output{};
    output.numChannels = 2;
    output.channelBuffers32 = channels;
    vst3::ProcessData data{};
    data.processMode = vst3::kRealtime;
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = frames;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputParameterChanges = changes;
    data.inputEvents = events;
    EXPECT_EQ(instance.processor()->process(data), vst3::kResultOk);
    EXPECT_EQ(left, right);
    return left;
}

ParameterValues stateOf(hosting::vst3::Vst3Instance &instance) {
    std::vector<char> bytes;
    ParameterValues values{};
    EXPECT_TRUE(instance.saveState(bytes));
    EXPECT_TRUE(decodeState(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), values));
    return values;
}

struct Point {
    vst3::int32 offset;
    ParameterIndex index;
    double value;
};

// A block whose queues hold 2052 points in all: AmpRate on every second frame, rising to its last
// point, 0.9, then two short queues after it. Each point acts at its offset, as a VST 2 host's
// setParameter between blocks cut at those frames does.
TEST(Vst3ProcessInput, EveryPointOfABlockActsAtItsOffsetWhateverTheirCount) {
    constexpr vst3::int32 kFrames = 4096;
    std::vector<Point> points;
    for (vst3::int32 offset = 0; offset < kFrames; offset += 2)
        points.push_back({offset, kAmpRate, 0.1 + 0.8 * offset / (kFrames - 2)});
    points.push_back({100, kFrqRate, 0.2});
    points.push_back({3000, kFrqRate, 0.8});
    points.push_back({50, kAmpOSht, 0.3});
    points.push_back({4000, kAmpOSht, 0.7});
    Changes changes;
    for (const Point &point : points) changes.add(point.index, point.offset, point.value);
    Events events;
    events.noteOn(0, 0, 69, static_cast<float>(102 / 127.0));  // MIDI velocity 102, as hosts convert it

    auto instance = makeVst3Instance(44100.0, kFrames);
    const std::vector<float> vst3 = process(*instance, kFrames, &changes, &events);
    const ParameterValues values = stateOf(*instance);
    EXPECT_EQ(values[kAmpRate], 0.9f);
    EXPECT_EQ(values[kFrqRate], 0.8f);
    EXPECT_EQ(values[kAmpOSht], 0.7f);

    HostedEffect effect;
    effect.dispatch(vst2::effMainsChanged, 0, 1);
    std::stable_sort(points.begin(), points.end(), [](const Point &a, const Point &b) { return a.offset < b.offset; });
    std::vector<float> vst2;
    auto renderTo = [&](vst3::int32 frame) {
        if (frame <= static_cast<vst3::int32>(vst2.size())) return;
        const std::vector<float> block = effect.render(frame - static_cast<vst3::int32>(vst2.size()));
        vst2.insert(vst2.end(), block.begin(), block.end());
    };
    for (const Point &point : points) {
        renderTo(point.offset);
        effect.setParameter(point.index, static_cast<float>(point.value));
        if (point.offset == 0 && point.index == kAmpRate) effect.sendMidi({{0x90, 69, 102}});
    }
    renderTo(kFrames);
    ASSERT_EQ(vst3.size(), vst2.size());
    EXPECT_EQ(std::mismatch(vst3.begin(), vst3.end(), vst2.begin()).first - vst3.begin(), kFrames)
        << "first differing frame";
}

// Our one event bus is bus 0: a note addressed to any other is not ours to play.
TEST(Vst3ProcessInput, ANoteOnAnEventBusThatDoesNotExistIsIgnored) {
    auto silent = makeVst3Instance();
    const std::vector<float> nothing = process(*silent, 512, nullptr, nullptr);
    for (vst3::int32 bus : {3, 1, -1}) {
        SCOPED_TRACE("bus " + std::to_string(bus));
        auto instance = makeVst3Instance();
        Events events;
        events.noteOn(bus, 0, 81, 1.0f);
        EXPECT_EQ(process(*instance, 512, nullptr, &events), nothing);
        EXPECT_EQ(stateOf(*instance), stateOf(*silent));
    }
    auto played = makeVst3Instance();
    Events events;
    events.noteOn(0, 0, 81, 1.0f);
    EXPECT_NE(process(*played, 512, nullptr, &events), nothing);
}

}  // namespace
}  // namespace quorvane::testing
