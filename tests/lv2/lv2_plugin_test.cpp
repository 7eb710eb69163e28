// The LV2 build as hosts see it: its description through lilv, its renders against the VST 2
// build's, its state, the editor's pad messages, and every odd thing a host may do to it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/parameter_table.h"
#include "engine/parameters.h"
#include "formats/lv2/lv2_ids.h"
#include "hosting/block_renderer.h"
#include "hosting/lv2/lv2_instrument.h"
#include "hosting/vst2/vst2_instance.h"
#include "hosting/vst2/vst2_instrument.h"
#include "tests/crossbuild/performances.h"
#include "tests/lv2/lv2_test_support.h"
#include "tests/support/crossbuild_performance.h"
#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

using hosting::lv2::Lv2Instance;
using hosting::lv2::Lv2Settings;

// Turns samples into their raw 32-bit patterns so that comparisons are exact. Float equality would
// accept 0.0f against -0.0f (0x00000000 against 0x80000000) and would reject a NaN compared with
// itself; the patterns do neither.
std::vector<std::uint32_t> bitsOf(const std::vector<float> &samples) {
    std::vector<std::uint32_t> bits;
    bits.reserve(samples.size());
    for (float sample : samples) bits.push_back(std::bit_cast<std::uint32_t>(sample));
    return bits;
}

// Renders `frames` through the instrument; checks that both channels agree and returns the left.
std::vector<float> renderLv2(Lv2Instance &instrument, std::uint32_t frames) {
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    instrument.render(frames, left.data(), right.data());
    // A mismatch is recorded without ending the helper, which has a value to return, so the
    // calling test goes on with the left channel.
    EXPECT_EQ(bitsOf(left), bitsOf(right));
    return left;
}

// Queues every message at frame 0 of the next render, in the order given. The ASSERT leaves only
// this helper: after a refused message the rest are not queued, but the calling test carries on.
void queueMidi(Lv2Instance &instrument, const std::vector<std::vector<unsigned char>> &messages) {
    for (const auto &message : messages) {
        ASSERT_TRUE(instrument.queueMidi(0, message.data(), static_cast<std::uint32_t>(message.size())));
    }
}

TEST(Lv2Bundle, LilvReadsThePortsAsTheParameterTableSays) {
    auto instrument = loadBundle({});
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->uri(), lv2::kPluginUri);
    EXPECT_EQ(instrument->name(), "Quorvane");
    EXPECT_EQ(instrument->audioOutputs(), 2u);
    const auto &controls = instrument->controls();
    // Must stop the test on a mismatch, because the loop below indexes `controls` by the table's
    // own index.
    ASSERT_EQ(controls.size(), static_cast<std::size_t>(kNumParameters));
    for (const ParameterInfo &parameter : kParameters) {
        const auto &control = controls[parameter.index];
        SCOPED_TRACE(parameter.name);
        // A parameter's index in the table is also its LV2 port number. Other tests rely on this
        // when they pass a parameter index to setControl() or connect_port().
        EXPECT_EQ(control.port, static_cast<std::uint32_t>(parameter.index));
        EXPECT_EQ(control.name, parameter.fullName);
        EXPECT_EQ(control.symbol, parameter.symbol);
        // Defaults and limits are compared exactly, so a number rounded in the Turtle text fails
        // here even if it would look right in a host.
        EXPECT_EQ(control.defaultValue, parameter.defaultValue);
        EXPECT_EQ(control.minimum, parameter.lowerLimit);
        EXPECT_EQ(control.maximum, parameter.upperLimit);
    }
}

// Generic interfaces read the ports' groups and properties: every parameter in the group "Pitch"
// or "Loudness", the four outputs the editor draws from hidden, the two targets not automated.
TEST(Lv2Bundle, PortsAreGroupedAndTheEditorsOutputsHiddenFromGenericInterfaces) {
    LilvWorld *world = lilv_world_new();
    // lilv wants a bundle's URI to end in a slash, since it names a directory against which the
    // manifest's relative references are resolved.
    LilvNode *bundle = lilv_new_file_uri(world, nullptr, (bundleDirectory() + "/").c_str());
    lilv_world_load_bundle(world, bundle);
    LilvNode *uri = lilv_new_uri(world, std::string(lv2::kPluginUri).c_str());
    // The plug-in list and the plug-in belong to the world, so neither is freed here; the nodes
    // made with lilv_new_uri() are the test's own.
    const LilvPlugin *plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    ASSERT_NE(plugin, nullptr);
    LilvNode *groupProperty = lilv_new_uri(world, "http://lv2plug.in/ns/ext/port-groups#group");
    LilvNode *nameProperty = lilv_new_uri(world, LV2_CORE__name);
    LilvNode *notOnGui = lilv_new_uri(world, "http://lv2plug.in/ns/ext/port-props#notOnGUI");
    LilvNode *notAutomatic = lilv_new_uri(world, "http://lv2plug.in/ns/ext/port-props#notAutomatic");
    // Follows the port's group property to the group's node and reads that node's lv2:name. A port
    // with no group, more than one group or an unnamed group yields an empty string, which the
    // comparison below then sets against the table's group name.
    auto groupOf = [&](std::uint32_t index) {
        const LilvPort *port = lilv_plugin_get_port_by_index(plugin, index);
        LilvNodes *groups = lilv_port_get_value(plugin, port, groupProperty);
        std::string name;
        if (groups != nullptr && lilv_nodes_size(groups) == 1) {
            LilvNode *label = lilv_world_get(world, lilv_nodes_get_first(groups), nameProperty, nullptr);
            // The text belongs to the node, so it is copied into `name` before the node is freed.
            if (label != nullptr) name = lilv_node_as_string(label);
            lilv_node_free(label);
        }
        lilv_nodes_free(groups);
        return name;
    };
    for (const ParameterInfo &parameter : kParameters) {
        const auto index = static_cast<std::uint32_t>(parameter.index);
        const LilvPort *port = lilv_plugin_get_port_by_index(plugin, index);
        EXPECT_EQ(groupOf(index), groupName(parameter.group)) << parameter.fullName;
        EXPECT_FALSE(lilv_port_has_property(plugin, port, notOnGui)) << parameter.fullName;
        // Checked both ways: the property must be there on a parameter that isn't automatable and
        // absent on one that is.
        EXPECT_EQ(lilv_port_has_property(plugin, port, notAutomatic), !isAutomatable(parameter)) << parameter.fullName;
    }
    for (std::uint32_t index :
         {lv2::kPitchPositionPort, lv2::kLoudnessPositionPort, lv2::kPitchTargetPort, lv2::kLoudnessTargetPort}) {
        EXPECT_TRUE(lilv_port_has_property(plugin, lilv_plugin_get_port_by_index(plugin, index), notOnGui)) << index;
    }
    // Nodes go before their world, because they refer to data that the world owns.
    for (LilvNode *node : {notAutomatic, notOnGui, nameProperty, groupProperty, uri, bundle}) lilv_node_free(node);
    lilv_world_free(world);
}

TEST(Lv2Bundle, IsAnInstrumentThatNeedsOnlyAUridMapAndHasAnX11Editor) {
    LilvWorld *world = lilv_world_new();
    // The specifications come first, as the plug-in classes are read from what they load.
    lilv_world_load_specifications(world);
    lilv_world_load_plugin_classes(world);
    LilvNode *bundle = lilv_new_file_uri(world, nullptr, (bundleDirectory() + "/").c_str());
    lilv_world_load_bundle(world, bundle);
    LilvNode *uri = lilv_new_uri(world, std::string(lv2::kPluginUri).c_str());
    const LilvPlugin *plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    ASSERT_NE(plugin, nullptr);
    lilv_world_load_resource(world, uri);  // the plug-in's own Turtle, beyond the manifest

    LilvNode *type = lilv_new_uri(world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    LilvNode *instrumentClass = lilv_new_uri(world, LV2_CORE__InstrumentPlugin);
    // Asks for the literal triple (plug-in, type, InstrumentPlugin) in the loaded data, so the
    // plug-in's Turtle must state the class itself.
    EXPECT_TRUE(lilv_world_ask(world, uri, type, instrumentClass));
    lilv_node_free(instrumentClass);
    lilv_node_free(type);
    std::set<std::string> required;
    LilvNodes *features = lilv_plugin_get_required_features(plugin);
    LILV_FOREACH(nodes, i, features) required.insert(lilv_node_as_uri(lilv_nodes_get(features, i)));
    lilv_nodes_free(features);
    // Comparing whole sets makes any second required feature fail, as well as a lost urid:map. A
    // host that lacks a required feature may not load the plug-in at all.
    EXPECT_EQ(required, std::set<std::string>{LV2_URID__map});
    // lilv's supported features are the required and the optional ones together, so this also
    // catches an optional wish for direct access. Those two features hand the editor pointers into
    // the running plug-in, which works only when both share a process.
    LilvNodes *all = lilv_plugin_get_supported_features(plugin);
    LILV_FOREACH(nodes, i, all) {
        const std::string feature = lilv_node_as_uri(lilv_nodes_get(all, i));
        EXPECT_EQ(feature.find("instance-access"), std::string::npos);
        EXPECT_EQ(feature.find("data-access"), std::string::npos);
    }
    lilv_nodes_free(all);

    // What hosts show as its maker, and its version.
    LilvNode *maker = lilv_plugin_get_author_name(plugin);
    LilvNode *homepage = lilv_plugin_get_author_homepage(plugin);
    LilvNode *email = lilv_plugin_get_author_email(plugin);
    // All three are checked before use, because the string comparisons below read through the
    // nodes.
    ASSERT_TRUE(maker != nullptr && homepage != nullptr && email != nullptr);
    EXPECT_STREQ(lilv_node_as_string(maker), "Quorvane");
    EXPECT_STREQ(lilv_node_as_uri(homepage), "https://quorvane.org");
    EXPECT_STREQ(lilv_node_as_uri(email), "mailto:info@quorvane.org");
    lilv_node_free(email);
    lilv_node_free(homepage);
    lilv_node_free(maker);
    for (const auto &[property, expected] :
         {std::pair{LV2_CORE__minorVersion, 0}, std::pair{LV2_CORE__microVersion, 0}}) {
        LilvNode *predicate = lilv_new_uri(world, property);
        LilvNode *value = lilv_world_get(world, uri, predicate, nullptr);
        // A version that isn't stated fails here, so it can't pass for a stated 0.
        ASSERT_NE(value, nullptr) << property;
        EXPECT_EQ(lilv_node_as_int(value), expected) << property;
        lilv_node_free(value);
        lilv_node_free(predicate);
    }

    LilvUIs *uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    // The UI belongs to the `uis` collection, so everything read from it must be read before
    // lilv_uis_free().
    const LilvUI *ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_EQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), lv2::kEditorUri);
    LilvNode *x11 = lilv_new_uri(world, LV2_UI__X11UI);
    EXPECT_TRUE(lilv_ui_is_a(ui, x11));
    lilv_node_free(x11);
    lilv_uis_free(uis);
    lilv_node_free(uri);
    lilv_node_free(bundle);
    lilv_world_free(world);
}

// Plays one sequence through both builds in lockstep and compares every step bit for bit. The
// instances live through all the steps, so a difference in state left by one step can show up in a
// later one. Within a step the order is the same for both: rate, then parameters, then MIDI, then
// render.
TEST(Lv2Render, TheCrossBuildSequenceRendersAsTheVst2BuildDoes) {
    HostedEffect effect;
    // Switches the VST 2 effect on; a host must do this before it asks for audio.
    effect.dispatch(vst2::effMainsChanged, 0, 1);
    auto instrument = loadBundle({44100.0, 65536});
    ASSERT_NE(instrument, nullptr);
    std::size_t rendered = 0;
    for (const PerformanceStep &step : crossBuildPerformance()) {
        // A rate of zero in a step means that the rate stays as it was.
        if (step.sampleRate > 0.0f) {
            effect.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, step.sampleRate);
            ASSERT_TRUE(instrument->setSampleRate(step.sampleRate));
        }
        for (const auto &[index, value] : step.settings) {
            effect.setParameter(index, value);
            instrument->setControl(static_cast<std::size_t>(index), value);
        }
        if (!step.midi.empty()) effect.sendMidi(step.midi);
        // Needs no check for an empty list, as the loop inside then queues nothing.
        queueMidi(*instrument, step.midi);
        const std::vector<std::uint32_t> expected = bitsOf(effect.render(step.frames));
        const std::vector<std::uint32_t> samples =
            bitsOf(renderLv2(*instrument, static_cast<std::uint32_t>(step.frames)));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Stops at the first difference, since later samples would mostly repeat it. The
            // message counts from the start of the whole sequence: sample 5 of a step that begins
            // after 1000 rendered frames is reported as 1005.
            ASSERT_EQ(samples[i], expected[i]) << "the formats part at sample " << rendered + i;
        }
        rendered += samples.size();
    }
}

// Plays the block-size performance on an instrument of either format and returns the left
// channel's bits. Both formats pass through this one function, so they get the same parameters,
// notes and length, and a difference in the result comes from the plug-in or its host adapter. The
// parameters are set before start(), so they hold from the first sample.
std::vector<std::uint32_t> renderPerformance(host::HostedInstrument &instrument) {
    instrument.setParameter(kFrqRate, 0.7f);
    instrument.setParameter(kFrqOSht, 0.6f);
    instrument.setParameter(kAmpDcy, 0.8f);
    instrument.start();
    const host::MidiSequence sequence = blockSizePerformance();
    std::vector<std::uint32_t> samples;
    auto keep = [&samples](const float *const *channels, std::int32_t frames, std::string &) {
        // Each block is appended to the last, which makes the result one continuous run whose
        // length doesn't depend on the block size.
        for (std::int32_t i = 0; i < frames; ++i) samples.push_back(std::bit_cast<std::uint32_t>(channels[0][i]));
        return true;
    };
    host::RenderResult result;
    std::string error;
    EXPECT_TRUE(host::renderSequence(instrument, sequence, host::renderLength(sequence, kPerformanceSampleRate, 0.0),
                                     keep, result, error))
        << error;
    // Every message must have been sent; otherwise two renders that both lost a note could still
    // agree.
    EXPECT_EQ(result.eventsSent, static_cast<std::int64_t>(sequence.messages.size()));
    return samples;
}

// Through the format-neutral interface, as the render command plays it.
std::vector<std::uint32_t> renderPerformanceLv2(std::int32_t blockSize) {
    std::string error;
    auto instrument = host::openInstrument(bundleDirectory(), {}, {kPerformanceSampleRate, blockSize}, error);
    if (instrument == nullptr) {
        ADD_FAILURE() << error;
        // The empty result can't pass for a render: the caller compares its size with a reference
        // already known not to be empty.
        return {};
    }
    EXPECT_EQ(instrument->outputCount(), 2);
    return renderPerformance(*instrument);
}

std::vector<std::uint32_t> renderPerformanceVst2(std::int32_t blockSize) {
    std::string error;
    auto instance = hosting::vst2::Vst2Instance::create(quorvaneModule(), {kPerformanceSampleRate, blockSize}, error);
    if (instance == nullptr) {
        ADD_FAILURE() << error;
        return {};
    }
    // Built on *instance and declared after it, so it is destroyed first.
    hosting::vst2::Vst2Instrument hosted(*instance);
    return renderPerformance(hosted);
}

// One VST 2 render in blocks of 4096 is the reference for every LV2 block size. In blocks of 1
// each event falls on the first frame of its block, while in blocks of 4096 it may fall anywhere
// inside. The results match only if the plug-in acts on an event at its own frame and carries its
// state across block borders exactly.
TEST(Lv2Render, NotesOnTheirFramesRenderAsVst2AtEveryBlockSize) {
    const std::vector<std::uint32_t> reference = renderPerformanceVst2(4096);
    // Without this, a failed reference and a failed LV2 render, both empty, would compare as
    // equal.
    ASSERT_FALSE(reference.empty());
    for (std::int32_t blockSize : {1, 64, 512, 4096}) {
        const std::vector<std::uint32_t> samples = renderPerformanceLv2(blockSize);
        ASSERT_EQ(samples.size(), reference.size()) << "blocks of " << blockSize;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(samples[i], reference[i]) << "blocks of " << blockSize << " part from VST 2 at sample " << i;
        }
    }
}

// A project saved after a note and restored into a new instance sounds as the VST 2 build's
// does, whose host stores and sends back the seven values.
TEST(Lv2State, ARestoredProjectSoundsAsTheVst2BuildsRestoredProject) {
    constexpr std::int32_t kFrames = 44100;
    std::vector<float> vst2Restored;
    {
        HostedEffect played;
        played.dispatch(vst2::effMainsChanged, 0, 1);
        played.setParameter(kAmpDcy, 0.05f);  // a released note never fades
        played.setParameter(kFrqRate, 0.3f);
        played.sendMidi({{0x90, 81, 70}, {0x80, 81, 0}});
        // The notes are only queued until a render takes them in, so the parameters are read after
        // it and include whatever playing has changed.
        played.render(kFrames);
        HostedEffect restored;
        restored.dispatch(vst2::effMainsChanged, 0, 1);
        for (std::int32_t index = 0; index < kNumParameters; ++index) {
            restored.setParameter(index, played.getParameter(index));
        }
        vst2Restored = restored.render(kFrames);
    }
    std::string saved;
    {
        auto played = loadBundle({44100.0, kFrames});
        ASSERT_NE(played, nullptr);
        played->setControl(kAmpDcy, 0.05f);
        played->setControl(kFrqRate, 0.3f);
        queueMidi(*played, {{0x90, 81, 70}, {0x80, 81, 0}});
        renderLv2(*played, kFrames);
        // The string is all that leaves this scope. The instance that played is destroyed before
        // the new one is loaded, so nothing can be handed over except through the saved state.
        saved = played->saveState();
    }
    ASSERT_FALSE(saved.empty());
    auto restored = loadBundle({44100.0, kFrames});
    ASSERT_NE(restored, nullptr);
    ASSERT_TRUE(restored->restoreState(saved));
    // Exact on purpose: 0.05 has no exact binary form, so a state that stored a rounded value
    // would show here before it shows in the sound.
    EXPECT_EQ(restored->control(kAmpDcy), 0.05f);
    EXPECT_EQ(bitsOf(renderLv2(*restored, kFrames)), bitsOf(vst2Restored));
}

// Builds the editor's pad message as its editor sends it.
std::vector<std::uint8_t> padMessage(Lv2Instance &instrument, bool held, float loudness, float pitch) {
    // Ample for the message: 8 bytes of atom header, 8 of object body and three properties of 24
    // (key and context 8, value header 8, a 4-byte value padded to 8) make 88.
    std::vector<std::uint8_t> buffer(256);
    // The forge takes a plain C callback, so the lambda captures nothing and gets the instance
    // through the handle. Using the instance's own map matters: the numbers written into the
    // message must be the ones the plug-in was given for the same URIs.
    LV2_URID_Map map{&instrument, [](LV2_URID_Map_Handle handle, const char *uri) {
                         return static_cast<Lv2Instance *>(handle)->mapUri(uri);
                     }};
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map);
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, instrument.mapUri(std::string(lv2::kPadMessageUri).c_str()));
    lv2_atom_forge_key(&forge, instrument.mapUri(std::string(lv2::kPadHeldUri).c_str()));
    lv2_atom_forge_bool(&forge, held);
    lv2_atom_forge_key(&forge, instrument.mapUri(std::string(lv2::kPadLoudnessUri).c_str()));
    lv2_atom_forge_float(&forge, loudness);
    lv2_atom_forge_key(&forge, instrument.mapUri(std::string(lv2::kPadPitchUri).c_str()));
    lv2_atom_forge_float(&forge, pitch);
    // Closes the object. The frame must stay alive until here, because the forge adds the size of
    // each later write to the objects still open.
    lv2_atom_forge_pop(&forge, &frame);
    const auto *atom = reinterpret_cast<const LV2_Atom *>(buffer.data());
    // An atom's size leaves out its own header, so the header is added back: 8 + 80 = 88 bytes
    // kept of the 256.
    buffer.resize(sizeof(LV2_Atom) + atom->size);
    return buffer;
}

void queuePad(Lv2Instance &instrument, std::uint32_t frame, bool held, float loudness, float pitch) {
    const std::vector<std::uint8_t> message = padMessage(instrument, held, loudness, pitch);
    const auto *atom = reinterpret_cast<const LV2_Atom *>(message.data());
    // The type and size go as arguments, and `atom + 1` skips the 8-byte header to point at the
    // body.
    ASSERT_TRUE(instrument.queueAtom(frame, atom->type, atom + 1, atom->size));
}

TEST(Lv2Editor, APadPressHoldsTheVoiceAndItsReleaseLetsTheLoudnessDecay) {
    auto instrument = loadBundle({44100.0, 4410});
    ASSERT_NE(instrument, nullptr);
    // The same setting serves both halves of the test: the loudness must stay up while the pad is
    // held, yet fall within one block once it is released.
    instrument->setControl(kAmpDcy, 1.0f);
    queuePad(*instrument, 100, true, 0.75f, 0.25f);
    renderLv2(*instrument, 4410);
    // 0.75 and 0.25 are exact in binary, so the values must come out of the message and through
    // the output ports unchanged.
    EXPECT_EQ(instrument->outputControl(lv2::kLoudnessTargetPort), 0.75f);
    EXPECT_EQ(instrument->outputControl(lv2::kPitchTargetPort), 0.25f);
    // Five more blocks of 4410 frames at 44100 Hz are half a second in which a target that decayed
    // would have moved.
    for (int block = 0; block < 5; ++block) renderLv2(*instrument, 4410);
    EXPECT_EQ(instrument->outputControl(lv2::kLoudnessTargetPort), 0.75f) << "a held pad lets nothing decay";
    EXPECT_GT(instrument->outputControl(lv2::kLoudnessPositionPort), 0.5f);

    // The release carries the same loudness and pitch as the press; only the held flag differs, so
    // the fall measured below comes from that flag.
    queuePad(*instrument, 0, false, 0.75f, 0.25f);
    renderLv2(*instrument, 4410);
    EXPECT_LT(instrument->outputControl(lv2::kLoudnessTargetPort), 0.01f);
}

// The DSP binary driven by hand: a host may connect ports late or never, run empty blocks, and
// instantiate at any rate.
struct OddCase {
    // Names the case in failure messages and, with other characters replaced, in the test's name,
    // so it must stay unique.
    const char *what;
    double rate;
    bool connectOutputs;
    // Covers the parameter inputs and the four control outputs together.
    bool connectControls;
    bool connectEvents;
    // Must not exceed 4096, the length of the audio buffers the test connects.
    std::uint32_t frames;
    float controlValue;
};

// GoogleTest finds this by the argument's type and prints the case by name; without it a failure
// would show the struct's raw bytes.
void PrintTo(const OddCase &odd, std::ostream *out) {
    *out << odd.what;
}

class Lv2OddHost : public ::testing::TestWithParam<OddCase> {};

// Calls the LV2 descriptor directly, without the host classes, so that ports can be left
// unconnected. A case either ends at a refused instantiate or goes through activate, a run with no
// ports, the chosen connections, four more runs, deactivate and cleanup.
TEST_P(Lv2OddHost, RefusesClearlyOrPlaysHarmlessly) {
    const OddCase &odd = GetParam();
    TestUridMap map;
    const LV2_Descriptor &descriptor = DspBinary::descriptor();
    LV2_Handle handle = descriptor.instantiate(&descriptor, odd.rate, bundleDirectory().c_str(), map.features());
    // Written as two comparisons that must both hold, so a NaN rate counts as unplayable: every
    // comparison with NaN is false. 768000 lies inside the range; 1, 0 and -44100 fall below it.
    const bool playable = odd.rate >= 1000.0 && odd.rate <= 1.0e7;
    if (!playable) {
        EXPECT_EQ(handle, nullptr) << "a rate the voice cannot be rendered at is refused";
        return;
    }
    ASSERT_NE(handle, nullptr);
    descriptor.activate(handle);
    descriptor.run(handle, odd.frames);  // nothing connected yet

    // -7 marks samples that nobody has written, so the check after the runs can tell an untouched
    // one from rendered silence.
    std::vector<float> left(4096, -7.0f);
    std::vector<float> right(4096, -7.0f);
    std::array<float, kNumParameters> controls;
    controls.fill(odd.controlValue);
    std::array<float, 4> outputs{};
    // Atoms must start on a 64-bit boundary, which a plain byte array doesn't promise. The zeroed
    // storage also supplies the sequence's unit and the padding after the note.
    alignas(8) std::array<std::uint8_t, 256> events{};
    LV2_Atom_Sequence *sequence = reinterpret_cast<LV2_Atom_Sequence *>(events.data());
    sequence->atom.type = map.map(LV2_ATOM__Sequence);
    // The size covers the body alone, without the 8-byte atom header, and grows when the event is
    // added.
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    // The first event follows directly on the sequence's header and body.
    auto *note = reinterpret_cast<LV2_Atom_Event *>(sequence + 1);
    note->time.frames = 1 << 30;  // far past the block's end
    note->body.type = map.map(LV2_MIDI__MidiEvent);
    note->body.size = 3;
    const unsigned char noteOn[] = {0x90, 127, 127};
    std::memcpy(note + 1, noteOn, 3);
    // The event's header takes 16 bytes and its 3 MIDI bytes are padded to 8, so the size becomes
    // 8 + 16 + 8 = 32. Counting only 3 would break the 8-byte steps in which a sequence is walked.
    sequence->atom.size += sizeof(LV2_Atom_Event) + 8;

    // Ports are connected after activate and a first run, which LV2 allows as long as no run is in
    // progress.
    if (odd.connectOutputs) {
        descriptor.connect_port(handle, lv2::kLeftOutputPort, left.data());
        descriptor.connect_port(handle, lv2::kRightOutputPort, right.data());
    }
    if (odd.connectControls) {
        for (std::uint32_t i = 0; i < kNumParameters; ++i) descriptor.connect_port(handle, i, &controls[i]);
        for (std::uint32_t i = 0; i < outputs.size(); ++i) {
            // Relies on the four output ports having consecutive numbers from kPitchPositionPort
            // on.
            descriptor.connect_port(handle, lv2::kPitchPositionPort + i, &outputs[i]);
        }
    }
    if (odd.connectEvents) descriptor.connect_port(handle, lv2::kEventsPort, sequence);
    descriptor.connect_port(handle, lv2::kNumPorts + 5, left.data());  // no such port: ignored
    for (int block = 0; block < 4; ++block) descriptor.run(handle, odd.frames);
    for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << odd.what << ": sample " << i;
        // Past the block, or everywhere when no output is connected, the mark must survive. With
        // 256 frames that is samples 256 to 4095; with zero frames it is all 4096, since an empty
        // block may write nothing.
        if (i >= odd.frames || !odd.connectOutputs) {
            ASSERT_EQ(left[i], -7.0f) << odd.what << ": written past the block";
        }
    }
    for (float value : outputs) EXPECT_TRUE(std::isfinite(value)) << odd.what;
    descriptor.deactivate(handle);
    descriptor.cleanup(handle);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lv2OddHost,
                         ::testing::Values(OddCase{"1 Hz", 1.0, true, true, true, 64, 0.5f},
                                           OddCase{"zero rate", 0.0, true, true, true, 64, 0.5f},
                                           OddCase{"negative rate", -44100.0, true, true, true, 64, 0.5f},
                                           OddCase{"NaN rate", std::nan(""), true, true, true, 64, 0.5f},
                                           OddCase{"768 kHz", 768000.0, true, true, true, 4096, 0.5f},
                                           OddCase{"zero frames", 44100.0, true, true, true, 0, 0.5f},
                                           OddCase{"no outputs", 44100.0, false, true, true, 256, 0.5f},
                                           OddCase{"no controls", 44100.0, true, false, true, 256, 0.5f},
                                           OddCase{"no events", 44100.0, true, true, false, 256, 0.5f},
                                           OddCase{"NaN controls", 44100.0, true, true, true, 1024, std::nanf("")},
                                           OddCase{"huge controls", 44100.0, true, true, true, 1024, 1.0e30f}),
                         [](const ::testing::TestParamInfo<OddCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameterized test's name, so "768 kHz" becomes "768_kHz".
                             std::string name = info.param.what;
                             for (char &c : name) {
                                 // The cast matters where char is signed: isalnum() is undefined
                                 // for negative values other than EOF.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// Covers both ways of offering nothing: a feature list that ends at once, and no list at all. The
// parameterized cases run under the name Cases/Lv2OddHost, so this plain test doesn't clash with
// them.
TEST(Lv2OddHost, RefusesAHostWithoutAUridMap) {
    const LV2_Descriptor &descriptor = DspBinary::descriptor();
    const LV2_Feature *const none[] = {nullptr};
    EXPECT_EQ(descriptor.instantiate(&descriptor, 44100.0, bundleDirectory().c_str(), none), nullptr);
    EXPECT_EQ(descriptor.instantiate(&descriptor, 44100.0, bundleDirectory().c_str(), nullptr), nullptr);
}

TEST(Lv2Lifecycle, HundredsOfInstancesComeAndGoWithoutGrowth) {
    TestUridMap map;
    const LV2_Descriptor &descriptor = DspBinary::descriptor();
    float left[64];
    float right[64];
    // One full life of an instance in the order LV2 lays down. The buffers sit outside the lambda
    // and so outlive every handle connected to them.
    auto cycle = [&] {
        LV2_Handle handle = descriptor.instantiate(&descriptor, 48000.0, bundleDirectory().c_str(), map.features());
        ASSERT_NE(handle, nullptr);
        descriptor.connect_port(handle, lv2::kLeftOutputPort, left);
        descriptor.connect_port(handle, lv2::kRightOutputPort, right);
        descriptor.activate(handle);
        descriptor.run(handle, 64);
        descriptor.deactivate(handle);
        descriptor.cleanup(handle);
    };
    // Warm-up: memory taken once and kept, such as tables filled on first use, is allocated before
    // the count begins.
    for (int i = 0; i < 10; ++i) cycle();
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 500; ++i) cycle();
    // Bounded for the allocator's per-thread free lists; a leak of a few dozen bytes a cycle passes it.
    EXPECT_LT(mallinfo2().uordblks, before + 16 * 1024);
}

// An installed plug-in is found by its URI on LV2_PATH, as hosts find it.
TEST(Lv2Bundle, IsFoundByItsUriWhereHostsLook) {
    // The process id keeps test processes running at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvane-lv2-path-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::create_directory_symlink(bundleDirectory(), folder / "Quorvane.lv2");
    const char *previous = getenv("LV2_PATH");
    // Copied because setenv() may invalidate the string that getenv() returned. Afterwards
    // `previous` serves only to tell an unset variable from an empty one.
    const std::string saved = previous != nullptr ? previous : "";
    // LV2_PATH replaces the default folders, so a copy installed on the machine can't be found
    // instead of this one.
    setenv("LV2_PATH", folder.c_str(), 1);
    std::string error;
    auto instrument = host::openInstrument(std::string(lv2::kPluginUri), {}, {44100.0, 512}, error);
    // Put back before any ASSERT can leave the test; otherwise a failure would pass the changed
    // path on to later tests in the process.
    if (previous != nullptr) {
        setenv("LV2_PATH", saved.c_str(), 1);
    } else {
        unsetenv("LV2_PATH");
    }
    // Removes the link and not the bundle it points to, as remove_all() doesn't follow symbolic
    // links.
    std::filesystem::remove_all(folder);
    ASSERT_NE(instrument, nullptr) << error;
    EXPECT_EQ(instrument->parameterName(kAmpDcy), "Loudness decay");
    auto missing = host::openInstrument("urn:quorvane:lv2:no-such-plug-in", {}, {44100.0, 512}, error);
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(error.find("no LV2 plug-in"), std::string::npos) << error;
}

// A host that loads the binary for each instance and unloads it after (lilv does) loses nothing.
TEST(Lv2Lifecycle, LoadingAndUnloadingTheBinaryAgainAndAgainLosesNothing) {
    const std::string binary = bundleDirectory() + "/" + std::string(lv2::kPluginBinary);
    auto cycle = [&binary] {
        void *module = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        dlclose(module);
    };
    // RTLD_NOLOAD returns a handle only if the binary is already in the process. In that case the
    // cycles would merely raise and lower a reference count, with no real load or unload to
    // measure, so the test skips. A handle obtained this way counts as a reference too and is
    // closed again.
    if (void *loaded = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        dlclose(loaded);
        GTEST_SKIP() << "an earlier test of this process keeps the binary loaded";
    }
    // The loader's own one-time allocations happen in these first loads, before the count is
    // taken.
    for (int i = 0; i < 3; ++i) cycle();
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 50; ++i) cycle();
    // Each load of a runtime that keeps its buffer would lose some 70 KiB.
    EXPECT_LT(mallinfo2().uordblks, before + 64 * 1024);
}

// Plays two plug-ins from elsewhere through the same host code, which shows that the host doesn't
// depend on this project's own plug-in. Both bundles must be installed at these paths; if the
// first can't be opened, the ASSERT ends the test before the second is tried.
TEST(Lv2ThirdParty, KarsAndNekobiPlayThroughOurHost) {
    for (const char *bundle : {"/usr/lib/lv2/Kars.lv2", "/usr/lib/lv2/Nekobi.lv2"}) {
        SCOPED_TRACE(bundle);
        std::string error;
        auto instrument = host::openInstrument(bundle, {}, {48000.0, 512}, error);
        ASSERT_NE(instrument, nullptr) << error;
        instrument->start();
        host::MidiSequence sequence;
        // Times are in seconds: at 48000 Hz the note starts at frame 480, inside the first block
        // of 512, and is released at frame 19200, in the middle of a later block.
        sequence.messages = {{0.01, {0x90, 57, 110}, 3}, {0.4, {0x80, 57, 0}, 3}};
        sequence.lengthSeconds = 0.6;
        host::RenderResult result;
        // The samples themselves aren't kept, as the checks below need only the totals gathered in
        // `result`.
        auto ignore = [](const float *const *, std::int32_t, std::string &) { return true; };
        ASSERT_TRUE(host::renderSequence(*instrument, sequence, host::renderLength(sequence, 48000.0, 0.0), ignore,
                                         result, error))
            << error;
        EXPECT_EQ(result.nonFiniteSamples, 0);
        EXPECT_GT(result.peak, 0.01f) << "the note should be heard";
    }
}

}  // namespace
}  // namespace quorvane::testing
