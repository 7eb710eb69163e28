// The built Quorvane.clap as a CLAP host loads it: what it describes, that it renders what the
// VST 2 build renders, bit for bit, its state, and every odd call a host may make.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/identity.h"
#include "core/parameter_table.h"
#include "core/parameter_units.h"
#include "hosting/clap/clap_instance.h"
#include "hosting/clap/clap_module.h"
#include "tests/clap/clap_test_paths.h"
#include "tests/clap/quorvane_clap_module.h"
#include "tests/support/crossbuild_performance.h"
#include "tests/support/heap_growth.h"
#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

using hosting::clap::ClapInstance;

constexpr std::uint32_t kLargestBlock = 65536;

// How note-ons and note-offs reach the plug-in: as CLAP note events or as raw MIDI bytes.
enum class Dialect { Clap, Midi };

// One instance, played as a host plays it: notes in the dialect given, parameters as value
// events, the left channel returned after checking that the right one equals it.
class ClapQuorvane {
public:
    explicit ClapQuorvane(double rate = 44100.0, Dialect dialect = Dialect::Clap) : dialect_(dialect) {
        std::string error;
        instance_ = ClapInstance::create(clapModule(), {}, {rate, kLargestBlock}, error);
        EXPECT_NE(instance_, nullptr) << error;
    }
    ClapInstance &operator*() const { return *instance_; }
    ClapInstance *operator->() const { return instance_.get(); }

    // Queues one message for the next render, at a frame counted from that block's start. In the
    // Clap dialect {0x90, 60, 100} becomes a note-on for key 60 on channel 0 with velocity
    // 100/127, about 0.787, and a note-on of velocity 0 becomes a note-off, as MIDI defines it.
    // Other messages, such as the controller {0xB3, 126, 0}, go as bytes in either dialect.
    void midi(std::uint32_t frame, const std::vector<unsigned char> &bytes) {
        const unsigned char status = bytes[0] & 0xF0;
        if (dialect_ == Dialect::Clap && (status == 0x90 || status == 0x80)) {
            const bool on = status == 0x90 && bytes[2] != 0;
            instance_->events().addNote(on ? ::clap::kEventNoteOn : ::clap::kEventNoteOff, frame,
                                        static_cast<std::int16_t>(bytes[1]), static_cast<std::int16_t>(bytes[0] & 0x0F),
                                        on ? bytes[2] / 127.0 : 0.0);
        } else {
            instance_->events().addMidi(frame, bytes.data(), bytes.size());
        }
    }
    void set(std::uint32_t frame, std::int32_t index, double value) {
        instance_->events().addParamValue(frame, static_cast<::clap::Id>(index), value);
    }
    // Processes one block with the events queued for it and copies out the left channel. The
    // channels are compared as bytes, so they must agree to the bit. Zero frames give an empty
    // vector.
    std::vector<float> render(std::uint32_t frames) {
        EXPECT_EQ(instance_->process(frames), ::clap::kProcessContinue);
        const float *left = instance_->outputs()[0];
        EXPECT_EQ(std::memcmp(left, instance_->outputs()[1], frames * sizeof(float)), 0) << "the channels differ";
        return {left, left + frames};
    }
    // Starts at -1, below every parameter's range, so a failed read cannot pass for a value.
    double value(std::int32_t index) const {
        double value = -1.0;
        EXPECT_TRUE(instance_->paramValue(static_cast<::clap::Id>(index), value));
        return value;
    }

private:
    Dialect dialect_;
    std::unique_ptr<ClapInstance> instance_;
};

// Compares bytes, not values: 0.0 and -0.0 count as different here, although == calls them equal.
bool sameBits(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

bool allFinite(const std::vector<float> &samples) {
    for (float sample : samples)
        if (!std::isfinite(sample)) return false;
    return true;
}

TEST(QuorvaneClap, DescribesTheInstrumentItsPortsAndParameters) {
    ASSERT_EQ(clapModule().plugins().size(), 1u);
    const auto &plugin = clapModule().plugins()[0];
    EXPECT_EQ(plugin.id, identity::kClapId);
    EXPECT_EQ(plugin.name, "Quorvane");
    EXPECT_EQ(plugin.version, "1.0.0");
    EXPECT_EQ(plugin.vendor, "Quorvane");
    EXPECT_EQ(plugin.url, "https://quorvane.org");
    EXPECT_EQ(plugin.features, (std::vector<std::string>{"instrument", "synthesizer", "mono", "stereo"}));

    ClapQuorvane quorvane;
    const auto *audio = quorvane->extension<::clap::PluginAudioPorts>(::clap::kExtAudioPorts);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->count(quorvane->plugin(), true), 0u);
    ASSERT_EQ(audio->count(quorvane->plugin(), false), 1u);
    ::clap::AudioPortInfo out{};
    ASSERT_TRUE(audio->get(quorvane->plugin(), 0, false, &out));
    EXPECT_EQ(out.channelCount, 2u);
    EXPECT_STREQ(out.portType, "stereo");
    const auto *notes = quorvane->extension<::clap::PluginNotePorts>(::clap::kExtNotePorts);
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->count(quorvane->plugin(), true), 1u);
    ::clap::NotePortInfo in{};
    ASSERT_TRUE(notes->get(quorvane->plugin(), 0, true, &in));
    EXPECT_EQ(in.supportedDialects, ::clap::kNoteDialectClap | ::clap::kNoteDialectMidi);

    ASSERT_EQ(quorvane->params().size(), std::size_t{kNumParameters});
    for (const ParameterInfo &expected : kParameters) {
        const auto &param = quorvane->params()[expected.index];
        EXPECT_EQ(param.id, static_cast<::clap::Id>(expected.index));
        EXPECT_EQ(param.name, expected.fullName);
        EXPECT_EQ(param.module, groupName(expected.group));
        EXPECT_EQ(param.minValue, 0.0);
        EXPECT_EQ(param.maxValue, static_cast<double>(expected.upperLimit));
        EXPECT_EQ(param.defaultValue, 0.5);
        // The targets move as the instrument plays: no automation lane for them.
        EXPECT_EQ((param.flags & ::clap::kParamIsAutomatable) != 0, expected.writer == ParameterWriter::Knob)
            << expected.name;
    }

    const auto *latency = quorvane->extension<::clap::PluginLatency>(::clap::kExtLatency);
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(quorvane->plugin()), 0u);
    const auto *render = quorvane->extension<::clap::PluginRender>(::clap::kExtRender);
    ASSERT_NE(render, nullptr);
    EXPECT_TRUE(render->set(quorvane->plugin(), ::clap::kRenderOffline));
    const auto *gui = quorvane->extension<::clap::PluginGui>(::clap::kExtGui);
    ASSERT_NE(gui, nullptr);
#if defined(_WIN32)
    const char *ours = "win32", *other = "x11";
#else
    const char *ours = "x11", *other = "win32";
#endif
    EXPECT_TRUE(gui->isApiSupported(quorvane->plugin(), ours, false));
    EXPECT_FALSE(gui->isApiSupported(quorvane->plugin(), ours, true)) << "embedded only";
    EXPECT_FALSE(gui->isApiSupported(quorvane->plugin(), other, false));
    EXPECT_FALSE(gui->canResize(quorvane->plugin()));
    ASSERT_TRUE(gui->create(quorvane->plugin(), ours, false));
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->getSize(quorvane->plugin(), &width, &height));
    EXPECT_EQ(width, 297u);
    EXPECT_EQ(height, 394u);

    // A host on a dense screen (on Windows, one aware of each monitor's DPI) sets a scale: the
    // nearer of 1x and 2x is taken, and the DLL carries the 2x artwork for it.
    struct Scale {
        double asked;
        bool taken;
        std::uint32_t width;
    };
    // The cases run in order on one GUI, and the order carries meaning. 1.25 goes down to 1x (297
    // wide) and the midpoint 1.5 up to 2x (594). The refused 0.0, -2.0 and NaN must then leave the
    // 594 of the step before, and 3.0 is accepted but held at 2x. The final 1.0 shows that the
    // size comes back down.
    for (const Scale scale :
         {Scale{2.0, true, 594}, Scale{1.25, true, 297}, Scale{1.5, true, 594}, Scale{0.0, false, 594},
          Scale{-2.0, false, 594}, Scale{std::nan(""), false, 594}, Scale{3.0, true, 594}, Scale{1.0, true, 297}}) {
        SCOPED_TRACE(scale.asked);
        EXPECT_EQ(gui->setScale(quorvane->plugin(), scale.asked), scale.taken);
        ASSERT_TRUE(gui->getSize(quorvane->plugin(), &width, &height));
        EXPECT_EQ(width, scale.width);
        EXPECT_EQ(height, scale.width == 594u ? 788u : 394u);
    }
    gui->destroy(quorvane->plugin());
}

// The cross-build performance through CLAP, in either note dialect, equals the VST 2 build's:
// settings before a block are value events at its first frame, a new rate a reactivation.
TEST(QuorvaneClap, RendersTheCrossBuildPerformanceAsTheVst2BuildDoes) {
    HostedEffect vst2;
    vst2.dispatch(vst2::effMainsChanged, 0, 1);
    std::vector<float> expected;
    // Within a step the order is rate, settings, notes, then audio, and the CLAP loop below must
    // keep it for the two renderings to match. A sampleRate of 0 leaves the rate as it is.
    for (const PerformanceStep &step : crossBuildPerformance()) {
        if (step.sampleRate > 0.0f) vst2.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, step.sampleRate);
        for (const auto &[index, value] : step.settings) vst2.setParameter(index, value);
        if (!step.midi.empty()) vst2.sendMidi(step.midi);
        const std::vector<float> block = vst2.render(step.frames);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    for (Dialect dialect : {Dialect::Clap, Dialect::Midi}) {
        // A fresh instance for each dialect, so the second run does not begin from what the first
        // left behind.
        ClapQuorvane clap(44100.0, dialect);
        std::vector<float> samples;
        for (const PerformanceStep &step : crossBuildPerformance()) {
            if (step.sampleRate > 0.0f) {
                ASSERT_TRUE(clap->reactivate({step.sampleRate, kLargestBlock}));
            }
            // Values and notes share frame 0, so only the order of queuing puts the settings
            // first, as on the VST 2 side.
            for (const auto &[index, value] : step.settings) clap.set(0, index, value);
            for (const auto &message : step.midi) clap.midi(0, message);
            const std::vector<float> block = clap.render(static_cast<std::uint32_t>(step.frames));
            samples.insert(samples.end(), block.begin(), block.end());
        }
        EXPECT_TRUE(sameBits(samples, expected)) << (dialect == Dialect::Clap ? "CLAP notes" : "MIDI");
    }
}

// Notes and values at their frames: one block or many gives the same samples, and a value at a
// frame within the block equals a VST 2 setParameter between two blocks split there.
TEST(QuorvaneClap, EventsActAtTheirFramesWhateverTheBlocks) {
    // An empty `midi` marks a parameter change, and only then do index and value count.
    struct Event {
        std::uint32_t frame;
        std::vector<unsigned char> midi;  // or a value when empty
        std::int32_t index = 0;
        float value = 0.0f;
    };
    // Must stay sorted by frame, since both loops below walk it once from front to back. Some
    // frames meet block edges: in blocks of 7, frame 300 is the last of its block (294 + 6) and
    // 301 the first of the next; in blocks of 1000, frame 1000 opens the second block.
    const std::vector<Event> events = {
        {0, {0x90, 60, 100}},  {300, {}, kFrqRate, 0.9f}, {301, {0x90, 72, 40}},  {1000, {}, kAmpOSht, 0.95f},
        {1500, {0x80, 72, 0}}, {2047, {}, kAmpDcy, 0.8f}, {2500, {0xB3, 126, 0}}, {3000, {0x90, 127, 127}},
    };
    constexpr std::uint32_t kFrames = 4096;

    HostedEffect vst2;
    vst2.dispatch(vst2::effMainsChanged, 0, 1);
    std::vector<float> expected;
    std::uint32_t done = 0;
    // Makes one pass more than there are events: the last renders the tail from frame 3000 to 4096
    // and leaves. An event at the frame already reached, like the first at 0, acts with nothing
    // rendered before it; between those at 300 and 301 a single frame is rendered.
    for (std::size_t i = 0; i <= events.size(); ++i) {
        const std::uint32_t until = i < events.size() ? events[i].frame : kFrames;
        if (until > done) {
            const auto block = vst2.render(static_cast<std::int32_t>(until - done));
            expected.insert(expected.end(), block.begin(), block.end());
            done = until;
        }
        if (i == events.size()) break;
        if (events[i].midi.empty())
            vst2.setParameter(events[i].index, events[i].value);
        else
            vst2.sendMidi({events[i].midi});
    }

    // Only the division into blocks changes, from one block of 4096 frames to 4096 blocks of one.
    // Sizes that do not divide 4096 end in a short block: 7 leaves 1 frame, 1000 leaves 96.
    for (std::uint32_t block : {kFrames, 1u, 7u, 64u, 1000u}) {
        ClapQuorvane clap;
        std::vector<float> samples;
        std::size_t next = 0;
        for (std::uint32_t start = 0; start < kFrames; start += block) {
            const std::uint32_t frames = std::min(block, kFrames - start);
            // `next` lives outside the block loop, so each event is sent once, in the block that
            // holds its frame. Frames in the list are absolute, those sent are relative: in blocks
            // of 64, frame 300 falls in the block starting at 256 and is sent as 44.
            for (; next < events.size() && events[next].frame < start + frames; ++next) {
                const Event &event = events[next];
                if (event.midi.empty())
                    clap.set(event.frame - start, event.index, event.value);
                else
                    clap.midi(event.frame - start, event.midi);
            }
            const auto rendered = clap.render(frames);
            samples.insert(samples.end(), rendered.begin(), rendered.end());
        }
        EXPECT_TRUE(sameBits(samples, expected)) << "blocks of " << block;
    }
}

// One instance goes through all these steps in turn, so later expectations rest on the state
// earlier ones leave, such as the loudness target that the reset starts from.
TEST(QuorvaneClap, OddBlocksAndEventsAreHarmless) {
    ClapQuorvane clap;
    clap.midi(0, {0x90, 64, 90});
    EXPECT_TRUE(clap.render(0).empty()) << "a block without frames still takes its notes";
    // The velocity is sent as the double 90/127.0 but comes back as a float widened to double,
    // hence the 127.0f in the expected value.
    EXPECT_EQ(clap.value(kAmpTarg), static_cast<double>(90 / 127.0f));

    // Past the block's end, out of order, on another port, of another space, and values that are
    // no number or far outside the range.
    clap.midi(5000, {0x90, 30, 10});
    ::clap::NoteEvent early{{sizeof(::clap::NoteEvent), 2, 0, ::clap::kEventNoteOn, 0}, -1, 0, 0, 100, 1.0};
    // Its time is 2, yet it is queued after the event at 5000. Velocity 1.0 tells it apart from
    // that note, whose velocity is 10/127.
    clap->events().addRaw(early.header);
    ::clap::NoteEvent foreign = early;
    // An event type has its meaning only within its space, so this is not a note-on of CLAP's core
    // space, which is 0.
    foreign.header.spaceId = 9;
    clap->events().addRaw(foreign.header);
    // NaN has to end up as 0.0 and 1e300 at the upper limit of 1.0, as checked below; 99 is no
    // parameter's id.
    clap.set(10, kFrqOSht, std::nan(""));
    clap.set(11, kFrqRate, 1e300);
    clap.set(12, 99, 0.5);
    const auto samples = clap.render(64);
    EXPECT_TRUE(allFinite(samples));
    EXPECT_EQ(clap.value(kFrqOSht), 0.0);
    EXPECT_EQ(clap.value(kFrqRate), 1.0);
    // The out-of-order note came last and sounds at the frame of the one before it, the end.
    EXPECT_EQ(clap.value(kAmpTarg), 1.0);

    // A reset between blocks releases the note: the loudness target decays from the next block.
    clap->reset();
    clap.set(0, kAmpDcy, 1.0);
    // Read before the render: the decay just queued acts only once a block is processed, so this
    // is the target as the reset left it.
    const double before = clap.value(kAmpTarg);
    EXPECT_TRUE(allFinite(clap.render(256)));
    EXPECT_LT(clap.value(kAmpTarg), before);

    // Any rate and block size a host may send.
    for (double rate : {1.0, 8000.0, 768000.0, 0.0, -44100.0, std::nan("")}) {
        // Rates that are not above 0 become 44100 here, NaN among them because a comparison with
        // it is false. The largest block shrinks to 4 frames, which the render below fills
        // exactly.
        ASSERT_TRUE(clap->reactivate({rate > 0.0 ? rate : 44100.0, 4}));
        clap.midi(1, {0x90, 69, 127});
        EXPECT_TRUE(allFinite(clap.render(4))) << rate;
    }
}

TEST(QuorvaneClap, StateCarriesTheSevenValuesAndRefusesDamage) {
    ClapQuorvane first;
    first.set(0, kFrqOSht, 0.95);
    first.midi(0, {0x90, 127, 64});  // a target beyond 1
    first.render(32);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(first->saveState(saved));

    ClapQuorvane second;
    ASSERT_TRUE(second->loadState(saved, 3));
    for (const ParameterInfo &parameter : kParameters)
        EXPECT_EQ(second.value(parameter.index), first.value(parameter.index)) << parameter.name;
    // The top note's target lies above 1, so this fails if saving or loading clamps it to 1.
    EXPECT_EQ(second.value(kFrqTarg), static_cast<double>(kHighestPitchTarget));

    ClapQuorvane third;
    std::vector<std::uint8_t> longer = saved;
    longer.push_back(0);
    std::vector<std::uint8_t> garbage(saved.size(), 0x5A);
    // No data, one byte too few, one too many, and the right length with the wrong content.
    for (const auto &bad :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(saved.begin(), saved.end() - 1), longer, garbage}) {
        EXPECT_FALSE(third->loadState(bad));
        // A refused state must leave no trace, not even of values read before the damage was met.
        // The same instance takes all four, so each load starts from the defaults the previous
        // refusal left.
        for (const ParameterInfo &parameter : kParameters) EXPECT_EQ(third.value(parameter.index), 0.5);
    }
}

TEST(QuorvaneClap, TextsAreInTheSoundsUnitsAndReadBack) {
    ClapQuorvane clap;
    for (const ParameterInfo &parameter : kParameters) {
        // upperLimit repeats 1.0 for a parameter that ends there and adds the top of the range for
        // one that goes beyond.
        for (float value : {0.0f, 0.05f, 0.3f, 0.5f, 0.7f, 0.95f, 1.0f, parameter.upperLimit}) {
            char expected[kUnitTextCapacity];
            ASSERT_TRUE(formatParameterInUnits(parameter.index, value, 44100.0, expected, sizeof expected));
            const std::string text = clap->paramText(parameter.index, value);
            EXPECT_EQ(text, expected) << parameter.fullName << " " << value;
            double back = -1.0;
            ASSERT_TRUE(clap->paramFromText(parameter.index, text, back)) << text;
            // The text may be rounded, so the number read back need not equal `value`. What has to
            // hold is that it gives the same text again.
            EXPECT_EQ(clap->paramText(parameter.index, back), text);
        }
    }
    EXPECT_EQ(clap->paramText(kFrqTarg, 0.5), "A4 440.0 Hz");
    double read = 0.0;
    // A4 sits at 0.5 and A5 at 0.625, so this octave takes 0.125 of the scale.
    ASSERT_TRUE(clap->paramFromText(kFrqTarg, "A5", read));
    EXPECT_EQ(read, static_cast<double>(0.625f));
    double ignored = 0.0;
    EXPECT_FALSE(clap->paramFromText(kFrqTarg, "loud", ignored));
    EXPECT_FALSE(clap->paramFromText(99, "0.5", ignored));
    EXPECT_TRUE(clap->paramText(99, 0.5).empty());
}

TEST(QuorvaneClap, InstancesShareNothingAndComeAndGoWithoutGrowth) {
    ClapQuorvane first;
    ClapQuorvane second;
    first.set(0, kAmpRate, 0.1);
    first.midi(0, {0x90, 40, 127});
    first.render(64);
    // Read after `first` was changed and played: state shared between instances would show here as
    // the 0.1 set above or as the pitch of key 40.
    EXPECT_EQ(second.value(kAmpRate), 0.5);
    EXPECT_EQ(second.value(kFrqTarg), 0.5);
    ClapQuorvane fresh;
    EXPECT_TRUE(sameBits(second.render(64), fresh.render(64)));

    // One whole life of an instance: made, played for a block and destroyed at the closing brace.
    // The module stays loaded throughout, held by the static in clapModule(), so loading it is not
    // part of the cycle.
    const auto cycle = [] {
        ClapQuorvane clap;
        clap.midi(0, {0x90, 60, 100});
        clap.render(16);
    };
    expectNoHeapGrowth(cycle, "instance");
}

}  // namespace
}  // namespace quorvane::testing
