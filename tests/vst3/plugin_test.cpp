// Quorvane.vst3 as a host's scanner and a host see it: the factory and its classes, the buses,
// the seven parameters, their texts and the program change, the saved state, odd calls a host may make, and many
// instances made and let go.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/identity.h"
#include "core/parameter_table.h"
#include "core/presets.h"
#include "hosting/vst3/host_objects.h"
#include "tests/support/heap_growth.h"
#include "tests/vst3/vst3_fixture.h"

namespace quorvane::testing {
namespace {

using hosting::vst3::MemoryStream;
using hosting::vst3::narrow;

// Formats a class id as 32 uppercase hex digits with no dashes: four 32-bit numbers, zero-padded
// to eight digits apiece, so 4 * 8 + 1 for the terminator gives the 33 bytes of the buffer.
// Without the padding a number with leading zeros would shorten the text, and the comparisons with
// the literal ids and with the CID entries in moduleinfo.json would fail.
std::string hex(const vst3::Uid &id) {
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", id.number(0), id.number(1), id.number(2), id.number(3));
    return text;
}

// The order is part of what is checked: class 0 is the processor and class 1 its controller. Both
// carry the same name, so the category is what tells them apart.
TEST(Vst3Factory, ListsTheInstrumentAndItsController) {
    const auto classes = hosting::vst3::listClasses(vst3Module());
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].name, "Quorvane");
    EXPECT_EQ(classes[0].category, "Audio Module Class");
    EXPECT_EQ(classes[0].subCategories, "Instrument|Synth");
    EXPECT_EQ(classes[1].name, "Quorvane");
    EXPECT_EQ(classes[1].category, "Component Controller Class");
    // The ids hosts keep in their projects: these numbers never change.
    EXPECT_EQ(hex(classes[0].cid), "2E727F68AB024C6A9DEE6BDE47E0F4D4");
    // The bus test expects this same id from getControllerClassId, which is how a host gets from
    // the component to its controller. The two literals have to change together.
    EXPECT_EQ(hex(classes[1].cid), "28F7ADB4074A4F18BBE9370DE9DCD031");

    vst3::IPluginFactory *factory = vst3Module().factory();
    vst3::PClassInfo info{};
    // With two classes, index 2 is the first past the end. Index 0 is valid, so in the third call
    // the null pointer alone must cause the refusal.
    EXPECT_EQ(factory->getClassInfo(2, &info), vst3::kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo(-1, &info), vst3::kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo(0, nullptr), vst3::kInvalidArgument);
    void *object = nullptr;
    // An interface id stands where a class id belongs, so the factory has no such class to make.
    // The call must fail and leave the caller without an object.
    EXPECT_NE(factory->createInstance(vst3::IComponent::iid.bytes, vst3::IComponent::iid.bytes, &object),
              vst3::kResultOk);
    EXPECT_EQ(object, nullptr);

    void *third = nullptr;
    // A successful queryInterface hands over a reference of its own, which the release further
    // down gives back.
    ASSERT_EQ(factory->queryInterface(vst3::IPluginFactory3::iid.bytes, &third), vst3::kResultOk);
    vst3::PClassInfoW wide{};
    ASSERT_EQ(static_cast<vst3::IPluginFactory3 *>(third)->getClassInfoUnicode(0, &wide), vst3::kResultOk);
    EXPECT_EQ(narrow(wide.name, 64), "Quorvane");
    EXPECT_EQ(narrow(wide.version, 64), "1.0.0");
    EXPECT_EQ(narrow(wide.vendor, 64), "Quorvane");
    static_cast<vst3::IPluginFactory3 *>(third)->release();

    // Hosts list the instrument under the factory's vendor.
    vst3::PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), vst3::kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Quorvane");
    EXPECT_STREQ(factoryInfo.url, "https://quorvane.org");
    EXPECT_STREQ(factoryInfo.email, "mailto:info@quorvane.org");
    // The flags are compared whole rather than masked, so a further flag beside kUnicode would
    // fail here.
    EXPECT_EQ(factoryInfo.flags, vst3::PFactoryInfo::kUnicode);
    EXPECT_EQ(factory->getFactoryInfo(nullptr), vst3::kInvalidArgument);
}

// A host can read moduleinfo.json without loading the module, so what it says must agree with the
// factory. The ids come from the live factory, while the other entries are compared with
// identity::kVersionText and literals. These are plain text searches: the single space after each
// colon and the comma spacing count, and reformatting the JSON would fail the test though its
// meaning stayed the same.
TEST(Vst3Factory, ModuleInfoDescribesTheSameClasses) {
    std::ifstream file(std::filesystem::path(vst3BundlePath()) / "Contents" / "Resources" / "moduleinfo.json");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const std::string json = text.str();
    for (const auto &entry : hosting::vst3::listClasses(vst3Module()))
        EXPECT_NE(json.find("\"CID\": \"" + hex(entry.cid) + "\""), std::string::npos) << entry.category;
    EXPECT_NE(json.find("\"Version\": \"" + std::string(identity::kVersionText) + "\""), std::string::npos);
    EXPECT_NE(json.find("\"Instrument\", \"Synth\""), std::string::npos);
    EXPECT_NE(json.find("\"Vendor\": \"Quorvane\""), std::string::npos);
    EXPECT_NE(json.find("\"URL\": \"https://quorvane.org\""), std::string::npos);
    EXPECT_NE(json.find("\"E-Mail\": \"mailto:info@quorvane.org\""), std::string::npos);
    // Finding the right vendor once does not rule out a second, empty entry elsewhere in the file,
    // so this search has to come back with nothing.
    EXPECT_EQ(json.find("\"Vendor\": \"\""), std::string::npos);
}

TEST(Vst3Buses, NoAudioInputOneStereoOutputOneEventInput) {
    auto instance = makeVst3Instance();
    vst3::IComponent *component = instance->component();
    EXPECT_EQ(component->getBusCount(vst3::kAudio, vst3::kInput), 0);
    EXPECT_EQ(component->getBusCount(vst3::kAudio, vst3::kOutput), 1);
    EXPECT_EQ(component->getBusCount(vst3::kEvent, vst3::kInput), 1);
    EXPECT_EQ(component->getBusCount(vst3::kEvent, vst3::kOutput), 0);
    vst3::BusInfo bus{};
    ASSERT_EQ(component->getBusInfo(vst3::kAudio, vst3::kOutput, 0, bus), vst3::kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, vst3::kMain);
    // The output side has one bus, so index 1 is past its end. The input side has none, so even
    // index 0 is refused there.
    EXPECT_EQ(component->getBusInfo(vst3::kAudio, vst3::kOutput, 1, bus), vst3::kInvalidArgument);
    EXPECT_EQ(component->getBusInfo(vst3::kAudio, vst3::kInput, 0, bus), vst3::kInvalidArgument);

    vst3::IAudioProcessor *processor = instance->processor();
    vst3::SpeakerArrangement stereo = vst3::kStereo, mono = vst3::kSpeakerL;
    // One stereo output with no input is the sole layout accepted here. A mono output is refused,
    // and so is a stereo input added to an otherwise acceptable output.
    EXPECT_EQ(processor->setBusArrangements(nullptr, 0, &stereo, 1), vst3::kResultTrue);
    EXPECT_EQ(processor->setBusArrangements(nullptr, 0, &mono, 1), vst3::kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), vst3::kResultFalse);
    EXPECT_EQ(processor->canProcessSampleSize(vst3::kSample32), vst3::kResultTrue);
    EXPECT_EQ(processor->canProcessSampleSize(vst3::kSample64), vst3::kResultFalse);
    // The setup call must agree with canProcessSampleSize: 64-bit samples are turned down in both
    // places, even though the mode, block size and rate are ordinary.
    vst3::ProcessSetup doubles{vst3::kRealtime, vst3::kSample64, 512, 44100.0};
    EXPECT_EQ(processor->setupProcessing(doubles), vst3::kResultFalse);

    vst3::TUID controllerId{};
    ASSERT_EQ(component->getControllerClassId(controllerId), vst3::kResultOk);
    // A TUID is sixteen raw bytes. Viewing it as a Uid lets hex() print it in the same form as the
    // ids the factory lists.
    EXPECT_EQ(hex(*reinterpret_cast<const vst3::Uid *>(controllerId)), "28F7ADB4074A4F18BBE9370DE9DCD031");
}

// queryInterface returns its answer through a void pointer, which carries no type, so the address
// must already be that of the base belonging to the id asked for. The wrong base would send later
// calls through another interface's function table. That the processor's address differs from the
// component's shows that the distinction matters for this object.
TEST(Vst3Interfaces, EachIdGivesItsOwnBase) {
    auto instance = makeVst3Instance();
    vst3::IComponent *component = instance->component();
    void *asked = nullptr;
    ASSERT_EQ(component->queryInterface(vst3::IAudioProcessor::iid.bytes, &asked), vst3::kResultOk);
    EXPECT_EQ(asked, static_cast<void *>(instance->processor()));
    EXPECT_NE(asked, static_cast<void *>(component));
    static_cast<vst3::FUnknown *>(asked)->release();
    // The variable still holds the processor's address from the call before, so finding null
    // afterwards proves that a refused query clears the caller's pointer.
    EXPECT_EQ(component->queryInterface(vst3::IPlugView::iid.bytes, &asked), vst3::kNoInterface);
    EXPECT_EQ(asked, nullptr);
    EXPECT_EQ(component->queryInterface(vst3::IComponent::iid.bytes, nullptr), vst3::kInvalidArgument);
}

// A host on a dense screen (on Windows, one aware of each monitor's DPI) sets a content scale
// factor before attaching: the view answers the nearer of the 1x and 2x sizes, the module
// carrying the 2x artwork for it.
TEST(Vst3View, TakesTheNearerOfItsTwoScales) {
    auto instance = makeVst3Instance();
    // The view comes with a reference that the test owns. The scaling interface queried from it
    // adds a second one, and both are released at the end.
    vst3::IPlugView *view = instance->controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    void *answer = nullptr;
    ASSERT_EQ(view->queryInterface(vst3::IPlugViewContentScaleSupport::iid.bytes, &answer), vst3::kResultOk);
    auto *scaling = static_cast<vst3::IPlugViewContentScaleSupport *>(answer);
    struct Scale {
        float factor;
        vst3::tresult answer;
        int width;
    };
    // The cases run in order on one view, and the refused factors depend on it: 0.0 comes after
    // 1.25 and must leave the width at 297, while -1.0 comes after 1.5 and must leave it at 594.
    // The factor 1.5 lies exactly between the two sizes and goes to the larger. Reordering the
    // rows would change the widths to expect from the refused ones.
    for (const Scale scale : {Scale{2.0f, vst3::kResultOk, 594}, Scale{1.25f, vst3::kResultOk, 297},
                              Scale{0.0f, vst3::kInvalidArgument, 297}, Scale{1.5f, vst3::kResultOk, 594},
                              Scale{-1.0f, vst3::kInvalidArgument, 594}, Scale{1.0f, vst3::kResultOk, 297}}) {
        SCOPED_TRACE(scale.factor);
        EXPECT_EQ(scaling->setContentScaleFactor(scale.factor), scale.answer);
        vst3::ViewRect size{};
        ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
        EXPECT_EQ(size.right - size.left, scale.width);
        EXPECT_EQ(size.bottom - size.top, scale.width == 594 ? 788 : 394);
    }
    scaling->release();
    view->release();
}

TEST(Vst3Parameters, SevenWithTheTablesTitlesUnitsDefaultsAndFlagsThenTheProgramChange) {
    auto instance = makeVst3Instance();
    ASSERT_EQ(instance->parameterCount(), kNumParameters + 1);
    for (const ParameterInfo &row : kParameters) {
        vst3::ParameterInfo info{};
        ASSERT_TRUE(instance->parameterInfo(row.index, info));
        EXPECT_EQ(info.id, static_cast<vst3::ParamID>(row.index));
        EXPECT_EQ(narrow(info.title, 128), row.fullName);
        EXPECT_EQ(narrow(info.shortTitle, 128), row.name);
        // Units 1 and 2 are the ids that the unit test below finds named Pitch and Loudness. A
        // mismatch would put a parameter under the wrong group in a host's list.
        EXPECT_EQ(info.unitId, row.group == ParameterGroup::Pitch ? 1 : 2) << row.name;
        EXPECT_EQ(info.stepCount, 0);
        // The plain default is 0.5 for every row, but hosts see it normalized over the row's own
        // range. A range of 0 to 1 gives 0.5, whereas one of 0 to 0.8 would give 0.5 / 0.8 =
        // 0.625.
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, (0.5 - row.lowerLimit) / (row.upperLimit - row.lowerLimit));
        // Both sides are booleans, so this works in both directions: a knob must offer automation,
        // and a parameter with another writer must not.
        EXPECT_EQ((info.flags & vst3::ParameterInfo::kCanAutomate) != 0, row.writer == ParameterWriter::Knob)
            << row.name;
    }
    vst3::ParameterInfo program{};
    ASSERT_TRUE(instance->parameterInfo(kNumParameters, program));
    EXPECT_EQ(program.flags & vst3::ParameterInfo::kIsProgramChange, vst3::ParameterInfo::kIsProgramChange);
    EXPECT_EQ(program.flags & vst3::ParameterInfo::kCanAutomate, 0);
    // VST 3 counts the steps between values, not the values themselves, so the step count is one
    // less than the number of presets: five presets would make four steps.
    EXPECT_EQ(program.stepCount, static_cast<vst3::int32>(factoryPresets().size()) - 1);
    vst3::ParameterInfo info{};
    EXPECT_FALSE(instance->parameterInfo(kNumParameters + 1, info));
    EXPECT_FALSE(instance->parameterInfo(-1, info));
}

TEST(Vst3Parameters, TextsAreInTheSoundsUnitsAndReadBack) {
    auto instance = makeVst3Instance();
    vst3::IEditController *controller = instance->controller();
    struct Case {
        ParameterIndex index;
        float plain;
        const char *text;
    };
    // Besides ordinary values the rows take in places where a number gives way to a word or a
    // special form: "endless" at the top of kFrqOSht, "none" for a kAmpDcy of 0.1, and "-inf dB"
    // for a kAmpTarg of zero. These have to be readable back as well.
    const Case cases[] = {
        {kFrqTarg, 0.5f, "A4 440.0 Hz"}, {kFrqTarg, kHighestPitchTarget, "G9 12544 Hz"},
        {kFrqOSht, 0.0f, "9.05 ms"},     {kFrqOSht, 1.0f, "endless"},
        {kFrqRate, 0.5f, "10.6 Hz"},     {kAmpDcy, 0.5f, "92.9 ms"},
        {kAmpDcy, 0.1f, "none"},         {kAmpTarg, 0.5f, "-15.1 dB"},
        {kAmpTarg, 0.0f, "-inf dB"},     {kAmpRate, 1.0f, "29.9 Hz"},
    };
    for (const Case &c : cases) {
        const auto id = static_cast<vst3::ParamID>(c.index);
        // The cases are written in plain values, but the controller's text calls take normalized
        // ones, so the conversion comes first.
        const double normalized = controller->plainParamToNormalized(id, c.plain);
        vst3::String128 text{};
        ASSERT_EQ(controller->getParamStringByValue(id, normalized, text), vst3::kResultOk);
        EXPECT_EQ(narrow(text, 128), c.text);
        // Read back, the text shows itself again.
        double back = -1.0;
        // The text is rounded, so the value read from it may differ slightly from the case's plain
        // value. What must hold is that it formats to the same text again, so that typing a
        // displayed value back in does not alter the display.
        ASSERT_EQ(controller->getParamValueByString(id, text, back), vst3::kResultOk) << c.text;
        vst3::String128 again{};
        ASSERT_EQ(controller->getParamStringByValue(id, back, again), vst3::kResultOk);
        EXPECT_EQ(narrow(again, 128), c.text);
    }
    vst3::String128 words{};
    hosting::vst3::widen("loud", words, 128);
    double untouched = 0.25;
    // Text that is not a value is answered with kResultFalse, and the output keeps what the caller
    // put there. The 0.25 is a marker that would show a stray write.
    EXPECT_EQ(controller->getParamValueByString(kAmpDcy, words, untouched), vst3::kResultFalse);
    EXPECT_EQ(untouched, 0.25);
    EXPECT_EQ(controller->getParamStringByValue(kNumParameters + 1, 0.5, words), vst3::kInvalidArgument);
}

TEST(Vst3Units, TheTwoGroupsUnderTheRootWhoseProgramListIsTheFactoryPresets) {
    auto instance = makeVst3Instance();
    vst3::IUnitInfo *units = nullptr;
    ASSERT_EQ(instance->controller()->queryInterface(vst3::IUnitInfo::iid.bytes, reinterpret_cast<void **>(&units)),
              vst3::kResultOk);
    ASSERT_EQ(units->getUnitCount(), 3);
    const char *names[] = {"Root", "Pitch", "Loudness"};
    for (vst3::int32 i = 0; i < 3; ++i) {
        vst3::UnitInfo unit{};
        ASSERT_EQ(units->getUnitInfo(i, unit), vst3::kResultOk);
        EXPECT_EQ(unit.id, i);
        // The root is unit 0 and has no parent, while the two groups hang directly under it. The
        // program list belongs to the root alone, since presets span both groups.
        EXPECT_EQ(unit.parentUnitId, i == 0 ? vst3::kNoParentUnitId : vst3::kRootUnitId);
        EXPECT_EQ(narrow(unit.name, 128), names[i]);
        EXPECT_EQ(unit.programListId, i == 0 ? 1 : vst3::kNoProgramListId);
    }
    vst3::UnitInfo none{};
    EXPECT_EQ(units->getUnitInfo(3, none), vst3::kInvalidArgument);
    ASSERT_EQ(units->getProgramListCount(), 1);
    vst3::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), vst3::kResultOk);
    EXPECT_EQ(narrow(list.name, 128), "Factory presets");
    ASSERT_EQ(list.programCount, static_cast<vst3::int32>(factoryPresets().size()));
    vst3::String128 name{};
    for (vst3::int32 program = 0; program < list.programCount; ++program) {
        ASSERT_EQ(units->getProgramName(list.id, program, name), vst3::kResultOk);
        EXPECT_EQ(narrow(name, 128), factoryPresets()[static_cast<std::size_t>(program)].name);
    }
    EXPECT_EQ(units->getProgramName(list.id, list.programCount, name), vst3::kInvalidArgument);
    // Program 0 exists in the real list, so the unknown list id must be the reason for this
    // refusal.
    EXPECT_EQ(units->getProgramName(7, 0, name), vst3::kInvalidArgument);
    // The program-change parameter's texts are the programs' names, both ways.
    vst3::IEditController *controller = instance->controller();
    const double last = 1.0;
    ASSERT_EQ(controller->getParamStringByValue(kNumParameters, last, name), vst3::kResultOk);
    EXPECT_EQ(narrow(name, 128), factoryPresets().back().name);
    double normalized = -1.0;
    hosting::vst3::widen("slow swell", name, 128);
    ASSERT_EQ(controller->getParamValueByString(kNumParameters, name, normalized), vst3::kResultOk);
    // "slow swell" is expected to be program 1, whose normalized value is its index over the
    // number of steps: with five programs it would be 1 / 4 = 0.25. Moving that preset in the
    // table changes the value expected here.
    EXPECT_DOUBLE_EQ(normalized, 1.0 / static_cast<double>(list.programCount - 1));
    units->release();
}

// A host that sends the program change to the processor alone (automation, a host's preset menu)
// gets the preset's knobs from the point's offset on, the targets left alone.
TEST(Vst3Units, AProgramChangeAtTheProcessorSetsThePresetsKnobs) {
    auto instance = makeVst3Instance();
    const auto programs = static_cast<double>(factoryPresets().size() - 1);
    const Preset &chirp = *findPreset("chirp");
    // The subtraction gives an index because findPreset is expected to point into factoryPresets'
    // own array. Divided by the step count it becomes the normalized value to send: index 3 among
    // seven presets would be 3 / 6 = 0.5.
    const auto program = static_cast<double>(&chirp - factoryPresets().data());
    // The point sits in the middle of the 64-frame block. The checks read the values once the
    // block is over, so they show that the change arrived, not the frame at which it did.
    instance->queueParameter(kNumParameters, 32, program / programs);
    instance->render(64);
    for (std::size_t i = 0; i < kPresetKnobs.size(); ++i) {
        const auto id = static_cast<vst3::ParamID>(kPresetKnobs[i]);
        EXPECT_EQ(instance->controller()->normalizedParamToPlain(id, instance->parameterNormalized(kPresetKnobs[i])),
                  static_cast<double>(chirp.knobs[i]))
            << kParameters[kPresetKnobs[i]].name;
    }
    // No note was sent, so the pitch target must still hold its default of 0.5.
    EXPECT_DOUBLE_EQ(instance->controller()->normalizedParamToPlain(kFrqTarg, instance->parameterNormalized(kFrqTarg)),
                     0.5);
}

// Sets every parameter through the processor, as host automation does, at the block's start.
void setAll(hosting::vst3::Vst3Instance &instance, const std::array<float, kNumParameters> &values) {
    // The zero-frame render delivers the queued points without any audio time passing, so the
    // loudness target has no chance to decay before a test reads the values or saves them.
    for (std::size_t i = 0; i < values.size(); ++i)
        instance.queueParameter(
            static_cast<vst3::ParamID>(i), 0,
            instance.controller()->plainParamToNormalized(static_cast<vst3::ParamID>(i), values[i]));
    instance.render(0);
}

// Reads what the controller shows, so a change made in the processor appears here after the link
// has carried it over. Casting back to float returns to the instrument's 32-bit precision, which
// lets the tests compare the arrays with plain equality.
std::array<float, kNumParameters> plainValues(hosting::vst3::Vst3Instance &instance) {
    std::array<float, kNumParameters> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(instance.controller()->normalizedParamToPlain(
            static_cast<vst3::ParamID>(i), instance.parameterNormalized(static_cast<std::int32_t>(i))));
    return values;
}

TEST(Vst3State, RoundTripsIntoAFreshInstanceAndItsController) {
    const std::array<float, kNumParameters> values{0.25f, 0.1f, 0.9f, 0.7f, 0.33f, 1.0f, 0.0f};
    std::vector<char> saved;
    {
        // The first instance is gone before the second is made, so the saved bytes are the one
        // thing that can carry the values across.
        auto first = makeVst3Instance();
        setAll(*first, values);
        ASSERT_TRUE(first->saveState(saved));
    }
    auto second = makeVst3Instance();
    ASSERT_TRUE(second->loadState(saved));
    EXPECT_EQ(plainValues(*second), values);
    std::vector<char> again;
    ASSERT_TRUE(second->saveState(again));
    // Saving again must give identical bytes, so loading and saving a project repeatedly does not
    // make its values drift.
    EXPECT_EQ(again, saved);
}

TEST(Vst3State, GarbageIsRefusedAndChangesNothing) {
    auto instance = makeVst3Instance();
    std::vector<char> good;
    ASSERT_TRUE(instance->saveState(good));
    // Copies the good state and overwrites one float. The values start at byte 8 and take four
    // bytes each, so offset 8 is parameter 0 and offset 12 is parameter 1.
    auto withFloat = [&](std::size_t at, float value) {
        std::vector<char> bytes = good;
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    std::vector<char> wrongVersion = good;
    wrongVersion[4] = 2;
    std::vector<char> wrongMagic = good;
    wrongMagic[0] = 'X';
    const std::vector<std::vector<char>> garbage{{},
                                                 std::vector<char>(good.begin(), good.end() - 1),
                                                 wrongVersion,
                                                 wrongMagic,
                                                 withFloat(8, std::nanf("")),
                                                 withFloat(12, INFINITY),
                                                 std::vector<char>(64, '\x7f')};
    // These values are set after the good state was saved, so they differ from what the altered
    // copies hold. Had one of those been loaded even in part, the comparison with `before` would
    // show it.
    setAll(*instance, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f});
    const auto before = plainValues(*instance);
    for (const auto &bytes : garbage) {
        MemoryStream stream(bytes);
        EXPECT_EQ(instance->component()->setState(&stream), vst3::kResultFalse) << bytes.size() << " bytes";
        // Reading moves a stream's position, so the controller gets a fresh one. With the first
        // stream it might be refusing leftovers instead of the bytes under test.
        MemoryStream again(bytes);
        EXPECT_EQ(instance->controller()->setComponentState(&again), vst3::kResultFalse);
        EXPECT_EQ(plainValues(*instance), before);
    }
    EXPECT_EQ(instance->component()->setState(nullptr), vst3::kResultFalse);
}

TEST(Vst3State, OutOfRangeValuesAreBroughtIntoRange) {
    auto instance = makeVst3Instance();
    std::vector<char> bytes;
    ASSERT_TRUE(instance->saveState(bytes));
    const float high = 5.0f, low = -1.0f;
    std::memcpy(bytes.data() + 8 + 4 * kFrqTarg, &high, 4);
    std::memcpy(bytes.data() + 8 + 4 * kAmpDcy, &low, 4);
    ASSERT_TRUE(instance->loadState(bytes));
    const auto values = plainValues(*instance);
    EXPECT_EQ(values[kFrqTarg], kHighestPitchTarget);
    EXPECT_EQ(values[kAmpDcy], 0.0f);
}

// One NaN or infinite sample makes this false. An empty block counts as finite.
bool allFinite(const std::vector<float> &samples) {
    return std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); });
}

TEST(Vst3Robustness, OddCallsGiveHarmlessAnswers) {
    auto instance = makeVst3Instance();
    const unsigned char on[3] = {0x90, 69, 127};
    instance->queueMidi(0, on, 3);
    renderVst3(*instance, 256);
    // Rates no voice can be rendered at, then a usable one.
    for (double rate : {0.0, -44100.0, std::nan(""), double(INFINITY), 1e12, 1.0, 48000.0})
        EXPECT_EQ(instance->setSampleRate(rate), vst3::kResultOk) << rate;
    EXPECT_TRUE(allFinite(renderVst3(*instance, 512)));

    // No frames, no buffers (a parameter flush), events past the block.
    instance->queueParameter(kAmpDcy, 0, 0.3);
    EXPECT_EQ(instance->render(0), vst3::kResultOk);
    // Zero initialization leaves the buffers, parameter changes and events null. The calls then go
    // from no frames, to 256 frames with nowhere to write, to a negative length that claims one
    // output while the pointer to it is still null.
    vst3::ProcessData empty{};
    EXPECT_EQ(instance->processor()->process(empty), vst3::kResultOk);
    empty.numSamples = 256;
    EXPECT_EQ(instance->processor()->process(empty), vst3::kResultOk);
    empty.numSamples = -5;
    empty.numOutputs = 1;
    EXPECT_EQ(instance->processor()->process(empty), vst3::kResultOk);
    const unsigned char late[3] = {0x90, 100, 64};
    // The block rendered next has 64 frames, so these offsets lie far past its end or before its
    // start, and two points also carry a value above 1 or a NaN. The test asks for finite output
    // and does not settle when such events take effect.
    instance->queueMidi(100000, late, 3);
    instance->queueMidi(-7, on, 3);
    instance->queueParameter(kFrqRate, 99999, 2.0);
    instance->queueParameter(kFrqOSht, -3, std::nan(""));
    EXPECT_TRUE(allFinite(renderVst3(*instance, 64)));

    // Switched off and on between blocks and in the middle of a note.
    for (int i = 0; i < 5; ++i) {
        instance->setActive(false);
        instance->setActive(true);
        EXPECT_TRUE(allFinite(renderVst3(*instance, 100)));
    }
}

TEST(Vst3Lifecycle, TwoInstancesAreIndependent) {
    // The baseline comes from an instance that is destroyed at the end of this statement.
    // Comparing samples exactly against it relies on a fresh instance rendering the same block
    // every time.
    const auto alone = renderVst3(*makeVst3Instance(), 2048);
    auto first = makeVst3Instance();
    auto second = makeVst3Instance();
    const unsigned char on[3] = {0x90, 81, 100};
    first->queueMidi(0, on, 3);
    const auto playing = renderVst3(*first, 2048);
    // The second instance renders after the first has played its note, so state shared between
    // them would show up as a difference from the baseline.
    EXPECT_EQ(renderVst3(*second, 2048), alone);
    EXPECT_NE(playing, alone);
    EXPECT_NE(plainValues(*first)[kFrqTarg], plainValues(*second)[kFrqTarg]);
}

// One cycle covers a whole life: creation, a note at frame 3 of a 16-frame block, and destruction
// as the pointer leaves scope. The note makes the processor do some work, so memory taken while
// playing is covered as well as memory taken at creation.
TEST(Vst3Lifecycle, HundredsOfInstancesComeAndGoWithoutGrowth) {
    auto cycle = [] {
        auto instance = makeVst3Instance();
        // A failed ASSERT returns from the lambda, not from the test, so it ends that one cycle
        // before the null pointer is used.
        ASSERT_NE(instance, nullptr);
        const unsigned char on[3] = {0x90, 60, 90};
        instance->queueMidi(3, on, 3);
        instance->render(16);
    };
    expectNoHeapGrowth(cycle, "instance");
}

}  // namespace
}  // namespace quorvane::testing
