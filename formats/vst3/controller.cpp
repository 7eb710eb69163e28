#include "formats/vst3/controller.h"

#include <bit>
#include <cstdint>
#include <new>
#include <string_view>

#include "core/parameter_table.h"
#include "core/parameter_units.h"
#include "core/presets.h"
#include "formats/vst3/classes.h"
#include "formats/vst3/instrument_link.h"
#include "formats/vst3/parameters.h"
#include "formats/vst3/programs.h"
#include "formats/vst3/state.h"
#include "formats/vst3/view.h"

namespace quorvane::vst3adapter {
namespace {

// Copies at most capacity - 1 characters and then ends the text, so a longer one is cut: 128 units
// hold 127 characters. The capacity must be at least 1, since the zero is written even for an
// empty text. Each byte becomes one unit, which suits ASCII only.
void widen(std::string_view text, vst3::char16 *out, std::size_t capacity) {
    std::size_t i = 0;
    for (; i + 1 < capacity && i < text.size(); ++i) out[i] = static_cast<vst3::char16>(text[i]);
    out[i] = 0;
}

// Only plain ASCII spells a value or a preset's name; false for anything else or longer.
template <std::size_t size>
bool narrowed(const vst3::char16 *text, char (&out)[size], std::string_view &view) {
    std::size_t length = 0;
    for (; text[length] != 0; ++length) {
        if (length + 1 >= size || text[length] >= 0x80) return false;
        out[length] = static_cast<char>(text[length]);
    }
    view = std::string_view(out, length);
    return true;
}

constexpr std::string_view kProgramTitle = "Preset";

}  // namespace

Controller::Controller() {
    // Starts from the table's defaults, so a host that asks before any state or link arrives gets
    // sensible values.
    for (const ParameterInfo &parameter : kParameters)
        values_[parameter.index] = toNormalized(parameter.index, parameter.defaultValue);
}

Controller::~Controller() {
    // Needed when terminate was not called; after it the handler is already null.
    if (handler_ != nullptr) handler_->release();
}

// A knob drag still in progress is ended first, so the host sees every gesture it was told of end.
vst3::tresult Controller::terminate() {
    for (const ParameterInfo &parameter : kParameters)
        if (editing_[parameter.index]) endEdit(parameter.index);
    setComponentHandler(nullptr);
    instrument_.reset();
    peer_ = nullptr;
    return vst3::kResultOk;
}

vst3::tresult Controller::setComponentState(vst3::IBStream *state) {
    ParameterValues values{};
    if (!readState(state, values)) return vst3::kResultFalse;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto index = static_cast<ParameterIndex>(i);
        keep(index, toNormalized(index, values[i]));
    }
    return vst3::kResultOk;
}

vst3::tresult Controller::getParameterInfo(vst3::int32 index, vst3::ParameterInfo &info) {
    if (index == static_cast<vst3::int32>(kProgramChangeId)) {
        info = {};
        info.id = kProgramChangeId;
        widen(kProgramTitle, info.title, std::size(info.title));
        widen(kProgramTitle, info.shortTitle, std::size(info.shortTitle));
        info.stepCount = programCount() - 1;
        info.defaultNormalizedValue = 0.0;
        info.unitId = vst3::kRootUnitId;
        info.flags = vst3::ParameterInfo::kIsProgramChange | vst3::ParameterInfo::kIsList;
        return vst3::kResultOk;
    }
    if (!isParameterIndex(index)) return vst3::kInvalidArgument;
    const ParameterInfo &parameter = kParameters[static_cast<std::size_t>(index)];
    info = {};
    info.id = static_cast<vst3::ParamID>(index);
    widen(parameter.fullName, info.title, std::size(info.title));
    widen(parameter.name, info.shortTitle, std::size(info.shortTitle));
    // The value texts carry their units ("10.6 Hz", "31.1 ms"), which differ from value to value.
    widen("", info.units, std::size(info.units));
    info.stepCount = 0;
    info.defaultNormalizedValue = toNormalized(parameter.index, parameter.defaultValue);
    info.unitId = unitOf(parameter.group);
    // The two targets are the player's: notes and the pad move them without telling the host, so
    // an automation lane would fight the player.
    info.flags = isAutomatable(parameter) ? vst3::ParameterInfo::kCanAutomate : 0;
    return vst3::kResultOk;
}

// The units the sound has, at the linked instrument's sample rate.
vst3::tresult Controller::getParamStringByValue(vst3::ParamID id, vst3::ParamValue normalized, vst3::String128 text) {
    if (text == nullptr) return vst3::kInvalidArgument;
    if (id == kProgramChangeId) {
        widen(factoryPresets()[static_cast<std::size_t>(programOfNormalized(normalized))].name, text, 128);
        return vst3::kResultOk;
    }
    if (!isParameterId(id)) return vst3::kInvalidArgument;
    char display[kUnitTextCapacity] = {};
    const auto index = static_cast<ParameterIndex>(id);
    formatParameterInUnits(index, toPlain(index, normalized), sampleRate(), display, sizeof display);
    widen(display, text, 128);
    return vst3::kResultOk;
}

vst3::tresult Controller::getParamValueByString(vst3::ParamID id, vst3::char16 *text, vst3::ParamValue &normalized) {
    if ((!isParameterId(id) && id != kProgramChangeId) || text == nullptr) return vst3::kInvalidArgument;
    char narrow[64] = {};
    std::string_view typed;
    if (!narrowed(text, narrow, typed)) return vst3::kResultFalse;
    if (id == kProgramChangeId) {
        const Preset *preset = findPreset(typed);
        if (preset == nullptr) return vst3::kResultFalse;
        normalized = normalizedOfProgram(static_cast<vst3::int32>(preset - factoryPresets().data()));
        return vst3::kResultOk;
    }
    float value = 0.0f;
    const auto index = static_cast<ParameterIndex>(id);
    if (!readParameterInUnits(index, typed, sampleRate(), value)) return vst3::kResultFalse;
    normalized = toNormalized(index, value);
    return vst3::kResultOk;
}

vst3::ParamValue Controller::normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue normalized) {
    if (id == kProgramChangeId) return programOfNormalized(normalized);
    return isParameterId(id) ? toPlain(static_cast<ParameterIndex>(id), normalized) : 0.0;
}

vst3::ParamValue Controller::plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plain) {
    // A program's plain value is its number.
    if (id == kProgramChangeId) return normalizedOfProgram(programOfNormalized(plain / (programCount() - 1)));
    return isParameterId(id) ? toNormalized(static_cast<ParameterIndex>(id), plain) : 0.0;
}

void Controller::follow(ParameterIndex index) {
    if (instrument_ == nullptr) return;
    const float now = instrument_->parameter(index);
    if (std::bit_cast<std::uint32_t>(now) == std::bit_cast<std::uint32_t>(seen_[index])) return;
    seen_[index] = now;
    values_[index] = toNormalized(index, now);
}

void Controller::keep(ParameterIndex index, double normalized) {
    values_[index] = normalized;
    if (instrument_ != nullptr) seen_[index] = instrument_->parameter(index);
}

vst3::ParamValue Controller::getParamNormalized(vst3::ParamID id) {
    if (id == kProgramChangeId) return normalizedOfProgram(program_);
    if (!isParameterId(id)) return 0.0;
    const auto index = static_cast<ParameterIndex>(id);
    follow(index);
    return values_[index];
}

// The value as the instrument would hold it, so that the processor's taking it later changes
// nothing the host sees.
vst3::tresult Controller::setParamNormalized(vst3::ParamID id, vst3::ParamValue value) {
    if (id == kProgramChangeId) {
        selectProgram(programOfNormalized(value));
        return vst3::kResultOk;
    }
    if (!isParameterId(id)) return vst3::kInvalidArgument;
    const auto index = static_cast<ParameterIndex>(id);
    keep(index, toNormalized(index, toPlain(index, value)));
    return vst3::kResultOk;
}

// Hosts select a program by setting the program-change parameter, here and on the processor,
// which plays the preset from the offset the host gave and reports the knobs' new values as its
// output parameter changes. Set here, the instrument the processor plays takes the values at once
// as well, for hosts that set it here only; either way the processor's state, which the host
// saves, holds them. The host is not asked to restart here: Ardour waits inside this call on a
// lock its restart handler takes, and hangs.
void Controller::selectProgram(vst3::int32 program) {
    program_ = program;
    const Preset &preset = factoryPresets()[static_cast<std::size_t>(program)];
    for (const ParameterInfo &parameter : kParameters) {
        float value = 0.0f;
        if (!preset.value(parameter.index, value)) continue;
        if (instrument_ != nullptr) instrument_->setParameter(parameter.index, value);
        keep(parameter.index, toNormalized(parameter.index, value));
    }
}

double Controller::sampleRate() const {
    return instrument_ != nullptr ? instrument_->sampleRate() : Instrument::kInitialSampleRate;
}

vst3::int32 Controller::getUnitCount() {
    return 3;
}

vst3::tresult Controller::getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo &info) {
    info = {};
    switch (unitIndex) {
    case 0:
        info.id = vst3::kRootUnitId;
        info.parentUnitId = vst3::kNoParentUnitId;
        widen("Root", info.name, std::size(info.name));
        info.programListId = kFactoryProgramListId;
        return vst3::kResultOk;
    case 1:
    case 2: {
        const ParameterGroup group = unitIndex == 1 ? ParameterGroup::Pitch : ParameterGroup::Loudness;
        info.id = unitOf(group);
        info.parentUnitId = vst3::kRootUnitId;
        widen(groupName(group), info.name, std::size(info.name));
        info.programListId = vst3::kNoProgramListId;
        return vst3::kResultOk;
    }
    default:
        return vst3::kInvalidArgument;
    }
}

vst3::tresult Controller::getProgramListInfo(vst3::int32 listIndex, vst3::ProgramListInfo &info) {
    if (listIndex != 0) return vst3::kInvalidArgument;
    info = {};
    info.id = kFactoryProgramListId;
    widen("Factory presets", info.name, std::size(info.name));
    info.programCount = programCount();
    return vst3::kResultOk;
}

vst3::tresult Controller::getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex, vst3::String128 name) {
    if (listId != kFactoryProgramListId || programIndex < 0 || programIndex >= programCount() || name == nullptr)
        return vst3::kInvalidArgument;
    widen(factoryPresets()[static_cast<std::size_t>(programIndex)].name, name, 128);
    return vst3::kResultOk;
}

vst3::tresult Controller::setComponentHandler(vst3::IComponentHandler *handler) {
    if (handler == handler_) return vst3::kResultOk;
    // The new handler is taken before the old one is let go, in case the old one's release would
    // drop the last hold on the new.
    if (handler != nullptr) handler->addRef();
    if (handler_ != nullptr) handler_->release();
    handler_ = handler;
    return vst3::kResultOk;
}

vst3::IPlugView *Controller::createView(vst3::FIDString name) {
    // Without the instrument there is nothing for an editor to show, so no view is made until the
    // link has arrived.
    if (name == nullptr || std::string_view(name) != vst3::kEditorViewName || instrument_ == nullptr) return nullptr;
    return createEditorView(*this, instrument_);
}

vst3::tresult Controller::connect(vst3::IConnectionPoint *other) {
    if (other == nullptr) return vst3::kInvalidArgument;
    // One peer at a time: another is refused until disconnect or terminate clears the first.
    if (peer_ != nullptr) return vst3::kResultFalse;
    peer_ = other;
    // Connected second, the processor's link went nowhere: ask for it again.
    if (instrument_ == nullptr) {
        // A link with a null instrument serves as the request. The peer may answer through notify
        // before this call returns. Release then gives up the creator's reference, and when memory
        // runs out the connection still stands, just without a request.
        if (auto *request = new (std::nothrow) InstrumentLink(kLinkRequestId, nullptr)) {
            other->notify(request);
            request->release();
        }
    }
    return vst3::kResultOk;
}

vst3::tresult Controller::disconnect(vst3::IConnectionPoint *other) {
    if (other == nullptr || other != peer_) return vst3::kInvalidArgument;
    peer_ = nullptr;
    return vst3::kResultOk;
}

vst3::tresult Controller::notify(vst3::IMessage *message) {
    InstrumentLink *link = InstrumentLink::from(message);
    if (link == nullptr || link->instrument() == nullptr) return vst3::kResultFalse;
    if (link->instrument() == instrument_) return vst3::kResultOk;
    // A new link: the controller starts from what the instrument holds now.
    instrument_ = link->instrument();
    for (const ParameterInfo &parameter : kParameters) {
        seen_[parameter.index] = instrument_->parameter(parameter.index);
        values_[parameter.index] = toNormalized(parameter.index, seen_[parameter.index]);
    }
    return vst3::kResultOk;
}

void Controller::beginEdit(ParameterIndex index) {
    if (handler_ == nullptr || editing_[index]) return;
    editing_[index] = true;
    handler_->beginEdit(static_cast<vst3::ParamID>(index));
}

void Controller::reportChange(ParameterIndex index, float value) {
    keep(index, toNormalized(index, value));
    if (handler_ != nullptr) handler_->performEdit(static_cast<vst3::ParamID>(index), values_[index]);
}

void Controller::endEdit(ParameterIndex index) {
    if (!editing_[index]) return;
    editing_[index] = false;
    if (handler_ != nullptr) handler_->endEdit(static_cast<vst3::ParamID>(index));
}

vst3::FUnknown *createController() {
    auto *controller = new (std::nothrow) Controller;
    // Names one interface on the way to FUnknown: the object has several bases that each contain
    // one, and a direct conversion would be ambiguous.
    return controller != nullptr ? static_cast<vst3::IEditController *>(controller) : nullptr;
}

}  // namespace quorvane::vst3adapter
