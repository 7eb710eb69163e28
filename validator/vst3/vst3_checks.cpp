/*
 * Loads a VST 3 module and drives its factory, component, controller, processor and view through
 * eight checks, which vst3Checks hands out as a table. Each check loads its own module through
 * loadModule and makes its own instances through makeInstance, so no state passes from one check
 * to the next by way of this code. Most then queue notes or parameter changes and call
 * expectFinite, which renders a block and looks at every output sample. The module is declared
 * before the instances in each check, so that it is destroyed after them.
 */
#include "validator/vst3/vst3_checks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "hosting/vst3/host_objects.h"
#include "hosting/vst3/vst3_instance.h"
#include "hosting/vst3/vst3_module.h"
#include "validator/parent_window.h"

namespace quorvane::host::validator {
namespace {

using hosting::vst3::MemoryStream;
using hosting::vst3::Vst3Instance;
using hosting::vst3::Vst3Module;
using hosting::vst3::Vst3Settings;

constexpr std::int32_t kLargestBlock = 4096;
// Bounds the time spent on plug-ins with very many parameters, since each one costs several text
// conversions and a render.
constexpr std::int32_t kMostParametersChecked = 256;

// Callers dereference the result without a test, so a failed load has to end the check here.
std::unique_ptr<Vst3Module> loadModule(Probe &probe) {
    probe.step("loading the module and reading its factory");
    std::string error;
    auto module = Vst3Module::load(probe.options().pluginPath, error);
    if (module == nullptr) probe.failFatally(error);
    return module;
}

// The block given here is the largest the instance is set up for. The default covers every render
// in these checks, so a longer one would need a larger value.
std::unique_ptr<Vst3Instance> makeInstance(Probe &probe, const Vst3Module &module, double rate = 44100.0,
                                           std::int32_t block = kLargestBlock) {
    probe.step("creating the component and its controller, set up at " + std::to_string(rate) + " Hz");
    std::string error;
    Vst3Settings settings;
    settings.sampleRate = rate;
    settings.blockSize = block;
    auto instance = Vst3Instance::create(module, settings, error, probe.options().pluginId);
    if (instance == nullptr) probe.failFatally(error);
    return instance;
}

// Renders one block and fails on any NaN or infinity in it. Notes and parameter changes meant for
// this block must be queued before the call, and frames must not exceed the block size the
// instance was made with.
void expectFinite(Probe &probe, Vst3Instance &instance, std::int32_t frames, const std::string &where) {
    probe.step("process: " + where);
    instance.render(frames);
    for (std::int32_t c = 0; c < instance.outputChannels(); ++c)
        for (std::int32_t i = 0; i < frames; ++i)
            if (!std::isfinite(instance.outputs()[c][i]))
                probe.fail("a non-finite sample at frame " + std::to_string(i) + " of channel " + std::to_string(c) +
                           " (" + where + ")");
}

void checkVst3Factory(Probe &probe) {
    auto module = loadModule(probe);
    probe.step("listing the factory's classes");
    const auto classes = hosting::vst3::listClasses(*module);
    const auto audio = std::count_if(classes.begin(), classes.end(),
                                     [](const auto &entry) { return entry.category == vst3::kAudioModuleClass; });
    if (audio == 0) probe.failFatally("the factory lists no \"Audio Module Class\"");
    probe.rule("createInstance answers an unknown class id with an error and no object");
    // The pointer starts as a non-null dummy, so returning an error is not enough to pass: the
    // factory must also have set it to null. Started at null, a factory that leaves it untouched
    // would go unnoticed.
    void *object = reinterpret_cast<void *>(1);
    const vst3::Uid unknown = vst3::Uid::fromNumbers(1, 2, 3, 4);
    if (module->factory()->createInstance(unknown.bytes, vst3::IComponent::iid.bytes, &object) == vst3::kResultOk ||
        object != nullptr)
        probe.fail("createInstance made an object for a class id the factory never listed");
    probe.rule("getClassInfo refuses an index past the last class");
    vst3::PClassInfo info{};
    // Indices start at zero, so the number of classes is itself the first index past the end: with
    // 3 classes, 0 to 2 are valid and 3 must be refused.
    if (module->factory()->getClassInfo(static_cast<vst3::int32>(classes.size()), &info) == vst3::kResultOk)
        probe.fail("getClassInfo described a class past the last one");
    auto instance = makeInstance(probe, *module);
    probe.step("asking the component for interfaces it cannot have");
    // Uses the same dummy as above, so the component must both refuse and clear the pointer.
    void *answer = reinterpret_cast<void *>(1);
    if (instance->component()->queryInterface(vst3::IPlugFrame::iid.bytes, &answer) == vst3::kResultOk ||
        answer != nullptr)
        probe.fail("the component answered for IPlugFrame, a host's interface");
    probe.note(std::to_string(classes.size()) + " classes, " + std::to_string(instance->parameterCount()) +
               " parameters");
}

// Each rate gets a fresh instance, so a failure at one rate cannot come from state left by
// another.
void checkVst3SampleRates(Probe &probe) {
    auto module = loadModule(probe);
    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        auto instance = makeInstance(probe, *module, rate);
        const unsigned char note[3] = {0x90, 69, 100};
        // One note-on (key 69, velocity 100) is queued ahead of the four blocks and no note-off
        // follows, so an instrument has something to sound through all of them. Together they are
        // 1 + 64 + 1000 + 4096 = 5161 frames, about 27 ms at 192000 Hz.
        instance->queueMidi(0, note, 3);
        for (std::int32_t block : {1, 64, 1000, kLargestBlock})
            expectFinite(probe, *instance, block, std::to_string(rate) + " Hz, block of " + std::to_string(block));
    }
}

void checkVst3Parameters(Probe &probe) {
    auto module = loadModule(probe);
    auto instance = makeInstance(probe, *module);
    vst3::IEditController *controller = instance->controller();
    const std::int32_t count = std::min(instance->parameterCount(), kMostParametersChecked);
    for (std::int32_t i = 0; i < count; ++i) {
        probe.step("getParameterInfo " + std::to_string(i));
        vst3::ParameterInfo info{};
        if (!instance->parameterInfo(i, info)) probe.fail("getParameterInfo refused index " + std::to_string(i));
        // Written as a negated range so that NaN fails too; testing for below 0 or above 1 would
        // let it through.
        if (!(info.defaultNormalizedValue >= 0.0 && info.defaultNormalizedValue <= 1.0))
            probe.fail("parameter " + std::to_string(i) + " has a default outside 0 to 1");
        // Covers both ends of the range, a fixed inner value and a random one drawn from the
        // probe's generator.
        for (double value : {0.0, 0.25, 1.0, std::uniform_real_distribution<double>(0.0, 1.0)(probe.random())}) {
            probe.step("getParamStringByValue and back for parameter " + std::to_string(i));
            vst3::String128 text{};
            // The array starts zeroed, so its last element would pass for a terminator if the
            // plug-in wrote 127 characters and no zero. A non-zero value there makes the search
            // below fail in that case.
            text[127] = 0x7777;
            // A controller may decline to give a text for a value; that is not counted as a
            // failure.
            if (controller->getParamStringByValue(info.id, value, text) != vst3::kResultOk) continue;
            if (std::find(std::begin(text), std::end(text), 0) == std::end(text))
                probe.fail("the text of parameter " + std::to_string(i) + " has no end within 128 characters");
            // Starts outside the valid range, so a controller that reports success without storing
            // a value is caught by the test below.
            double back = -1.0;
            if (controller->getParamValueByString(info.id, text, back) == vst3::kResultOk && !(back >= 0 && back <= 1))
                probe.fail("the text of parameter " + std::to_string(i) + " reads back outside 0 to 1");
        }
        probe.step("a change of parameter " + std::to_string(i) + " at a random offset");
        // The offset lies in 0 to 511, always inside the 512-frame block rendered next.
        instance->queueParameter(info.id, std::uniform_int_distribution<int>(0, 511)(probe.random()),
                                 std::uniform_real_distribution<double>(0.0, 1.0)(probe.random()));
        expectFinite(probe, *instance, 512, "after a change of parameter " + std::to_string(i));
    }
    probe.rule("getParameterInfo refuses an index past the last parameter");
    vst3::ParameterInfo past{};
    // Uses the full count and not the capped one: with 300 parameters the loop stops after 256,
    // and index 256 would still be valid while 300 is not.
    if (instance->parameterInfo(instance->parameterCount(), past))
        probe.fail("getParameterInfo described a parameter past the last one");
}

// The round trip comes first because the garbage may leave the instance in any state, and the same
// instance is kept for all of it.
void checkVst3State(Probe &probe) {
    auto module = loadModule(probe);
    auto instance = makeInstance(probe, *module);
    std::vector<char> saved;
    probe.step("getState");
    if (!instance->saveState(saved)) probe.fail("getState failed on a fresh instance");
    probe.step("setState with what getState gave, then setComponentState");
    if (!instance->loadState(saved)) probe.fail("the component or the controller refused its own state");
    std::vector<char> again;
    instance->saveState(again);
    // The comparison is byte for byte, so a state that holds anything changing between two saves
    // fails here.
    if (again != saved) probe.fail("the state changed on a round trip");
    // Nothing, one byte, and as many 0xFF bytes as the real state has. The last has the right
    // length, so a plug-in that checks only the size will go on to parse it.
    const std::vector<std::vector<char>> garbage = {{}, {'x'}, std::vector<char>(saved.size(), '\xff')};
    for (const auto &bytes : garbage) {
        probe.step("setState with " + std::to_string(bytes.size()) + " bytes of garbage");
        MemoryStream stream(bytes);
        // The result is ignored: refusing and accepting garbage are both allowed, as long as the
        // plug-in survives and the next render is finite.
        instance->component()->setState(&stream);
        // The controller gets its own stream, because reading moves the position and the component
        // may have used up the first one.
        MemoryStream forController(bytes);
        instance->controller()->setComponentState(&forController);
        expectFinite(probe, *instance, 512, "after a garbage state");
    }
}

void checkVst3Events(Probe &probe) {
    auto module = loadModule(probe);
    auto instance = makeInstance(probe, *module);
    // Blocks are 512 frames, so this range reaches 16 frames before the start and up to 88 past
    // the end index. Offsets are drawn independently, so events are not queued in time order.
    std::uniform_int_distribution<int> offset(-16, 600), byte(0, 127);
    for (int block = 0; block < 40; ++block) {
        // Every tenth block is crowded: blocks 9, 19, 29 and 39 get 900 events and the other 36
        // get 8.
        const int events = block % 10 == 9 ? 900 : 8;
        for (int e = 0; e < events; ++e) {
            const unsigned char message[3] = {static_cast<unsigned char>(e % 2 ? 0x80 : 0x90 | (e % 16)),
                                              static_cast<unsigned char>(byte(probe.random())),
                                              static_cast<unsigned char>(byte(probe.random()))};
            instance->queueMidi(offset(probe.random()), message, 3);
        }
        expectFinite(probe, *instance, 512, "with " + std::to_string(events) + " note events, some past the block");
    }
}

void checkVst3Activation(Probe &probe) {
    auto module = loadModule(probe);
    auto instance = makeInstance(probe, *module);
    const double rates[] = {44100.0, 48000.0, 96000.0, 22050.0};
    for (int cycle = 0; cycle < 40; ++cycle) {
        probe.step("setActive off and on, with a new rate");
        instance->setSampleRate(rates[cycle % 4]);
        const unsigned char note[3] = {0x90, static_cast<unsigned char>(40 + cycle), 90};
        // The note stays inside its block in every cycle: the last one has offset 39 * 7 = 273 in
        // a block of 339 frames. Block lengths differ each time, so no two cycles are alike.
        instance->queueMidi(cycle * 7, note, 3);
        expectFinite(probe, *instance, 300 + cycle, "cycle " + std::to_string(cycle));
    }
    probe.step("processing with no frames and no buffers (a parameter flush)");
    // A default ProcessData is passed straight to the processor, bypassing render, which works
    // with output buffers. The result is not examined; the step shows that the plug-in copes
    // without buffers.
    vst3::ProcessData flush{};
    instance->processor()->process(flush);
}

// The missing display is tested before anything is loaded, so a headless machine skips the check
// at no cost.
void checkVst3Editor(Probe &probe) {
    if (!ParentWindow::displayNamed()) return probe.skip("no display to open the editor on");
    auto module = loadModule(probe);
    auto instance = makeInstance(probe, *module);
    probe.step("createView(\"editor\")");
    // createView hands over a reference that this function must give back, which is why the skip
    // for a missing parent window also releases the view.
    vst3::IPlugView *view = instance->controller()->createView(vst3::kEditorViewName);
    if (view == nullptr) return probe.skip("the controller has no editor view");
    vst3::ViewRect size{};
    view->getSize(&size);
    std::string why;
    // An empty or inverted size is raised to 1 by 1, so that the parent window has a valid extent.
    auto parent = ParentWindow::open(std::max(size.right - size.left, 1), std::max(size.bottom - size.top, 1), why);
    if (parent == nullptr) {
        view->release();
        return probe.skip(why);
    }
#if defined(_WIN32)
    const char *type = vst3::kPlatformTypeHWND;
#else
    const char *type = vst3::kPlatformTypeX11EmbedWindowID;
#endif
    hosting::vst3::PlugFrame frame;
    view->setFrame(&frame);
    // The second round shows whether the view can be attached again after removed().
    for (int round = 0; round < 2; ++round) {
        probe.step("attached, then the run loop and removed");
        if (view->attached(parent->handle(), type) != vst3::kResultOk) probe.fail("attached failed with a display");
        // Rendering, the view's run loop and the window's messages take turns on this one thread,
        // ten times 5 ms in each round.
        for (int i = 0; i < 10; ++i) {
            expectFinite(probe, *instance, 256, "while the editor is open");
            frame.runFor(std::chrono::milliseconds(5));
            parent->pump();
        }
        view->removed();
        // Anything still registered would let the run loop call into a view that has been taken
        // down, so both counts must be back at zero before the next round.
        if (frame.timerCount() != 0 || frame.handlerCount() != 0)
            probe.fail("the view left its timer or descriptor registered after removed()");
    }
    // The frame is a local object, so the view has to let go of it before the function ends, and
    // before the last reference to the view is given back.
    view->setFrame(nullptr);
    view->release();
}

void checkVst3ManyInstances(Probe &probe) {
    auto module = loadModule(probe);
    std::vector<std::unique_ptr<Vst3Instance>> many;
    // All 16 are created before the first one renders, so state they share within the module has a
    // chance to collide.
    for (int i = 0; i < 16; ++i) many.push_back(makeInstance(probe, *module));
    for (auto &instance : many) expectFinite(probe, *instance, 128, "16 instances at once");
    // The first group must be gone here, so that the instances below really exist one at a time.
    many.clear();
    // The temporary instance lives until the end of the full expression, so through the render,
    // and is destroyed before the next is created.
    for (int i = 0; i < 24; ++i) expectFinite(probe, *makeInstance(probe, *module), 128, "one after another");
}

}  // namespace

std::span<const Check> vst3Checks() {
    // Static storage keeps the array alive after the return, which the span needs because it only
    // points at the entries.
    static constexpr std::array<Check, 8> kChecks = {{
        {"vst3-factory", "the factory's classes, unknown class ids and interfaces refused", checkVst3Factory},
        {"vst3-sample-rates", "22050 to 192000 Hz in blocks of 1 to 4096 frames, every sample finite",
         checkVst3SampleRates},
        {"vst3-parameters", "every parameter's info and texts both ways, changes at offsets", checkVst3Parameters},
        {"vst3-state", "state round trips; garbage states harmless", checkVst3State},
        {"vst3-events", "note events at random offsets, past the block, crowded blocks", checkVst3Events},
        {"vst3-activation", "40 cycles of setActive with new rates; a parameter flush", checkVst3Activation},
        {"vst3-editor", "the view attached and removed twice, its timers gone after removed()", checkVst3Editor},
        {"vst3-many-instances", "16 instances at once, then 24 one after another", checkVst3ManyInstances},
    }};
    return kChecks;
}

}  // namespace quorvane::host::validator
