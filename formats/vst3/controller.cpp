#include "formats/vst3/controller.h"

#include <bit>
#include <cstdint>
#include <new>
#include <string_view>

#include "core/parameter_table.h"
#include "core/parameter_text.h"
#include "formats/vst3/classes.h"
#include "formats/vst3/instrument_link.h"
#include "formats/vst3/parameters.h"
#include "formats/vst3/state.h"
#include "formats/vst3/view.h"

namespace quorvane::vst3adapter {
namespace {

void widen(std::string_view text, vst3::char16 *out, std::size_t capacity) {
    std::size_t i = 0;
    for (; i + 1 < capacity && i < text.size(); ++i) out[i] = static_cast<vst3::char16>(text[i]);
    out[i] = 0;
}

}  // namespace

Controller::Controller() {
    for (const ParameterInfo &parameter : kParameters)
        values_[parameter.index] = toNormalized(parameter.index, parameter.defaultValue);
}

Controller::~Controller() {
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
    StateValues values{};
    if (!readState(state, values)) return vst3::kResultFalse;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto index = static_cast<ParameterIndex>(i);
        keep(index, toNormalized(index, values[i]));
    }
    return vst3::kResultOk;
}

vst3::tresult Controller::getParameterInfo(vst3::int32 index, vst3::ParameterInfo &info) {
    if (!isParameterIndex(index)) return vst3::kInvalidArgument;
    const ParameterInfo &parameter = kParameters[static_cast<std::size_t>(index)];
    info = {};
    info.id = static_cast<vst3::ParamID>(index);
    widen(parameter.name, info.title, std::size(info.title));
    widen(parameter.name, info.shortTitle, std::size(info.shortTitle));
    widen(kParameterLabel, info.units, std::size(info.units));
    info.stepCount = 0;
    info.defaultNormalizedValue = toNormalized(parameter.index, parameter.defaultValue);
    info.unitId = vst3::kRootUnitId;
    // The two targets are the player's: notes and the pad move them without telling the host, so
    // an automation lane would fight the player.
    info.flags = isAutomatable(parameter) ? vst3::ParameterInfo::kCanAutomate : 0;
    return vst3::kResultOk;
}

vst3::tresult Controller::getParamStringByValue(vst3::ParamID id, vst3::ParamValue normalized, vst3::String128 text) {
    if (!isParameterId(id) || text == nullptr) return vst3::kInvalidArgument;
    char display[kParameterTextLength + 1] = {};
    formatParameterValue(toPlain(static_cast<ParameterIndex>(id), normalized), display);
    widen(display, text, 128);
    return vst3::kResultOk;
}

vst3::tresult Controller::getParamValueByString(vst3::ParamID id, vst3::char16 *text, vst3::ParamValue &normalized) {
    if (!isParameterId(id) || text == nullptr) return vst3::kInvalidArgument;
    // Only plain ASCII can spell a number; a longer text is no value of ours either.
    char narrow[64] = {};
    std::size_t length = 0;
    for (; text[length] != 0; ++length) {
        if (length + 1 >= sizeof narrow || text[length] >= 0x80) return vst3::kResultFalse;
        narrow[length] = static_cast<char>(text[length]);
    }
    float value = 0.0f;
    const auto index = static_cast<ParameterIndex>(id);
    if (!readParameterValue(index, std::string_view(narrow, length), value)) return vst3::kResultFalse;
    normalized = toNormalized(index, value);
    return vst3::kResultOk;
}

vst3::ParamValue Controller::normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue normalized) {
    return isParameterId(id) ? toPlain(static_cast<ParameterIndex>(id), normalized) : 0.0;
}

vst3::ParamValue Controller::plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plain) {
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
    if (!isParameterId(id)) return 0.0;
    const auto index = static_cast<ParameterIndex>(id);
    follow(index);
    return values_[index];
}

// The value as the instrument would hold it, so that the processor's taking it later changes
// nothing the host sees.
vst3::tresult Controller::setParamNormalized(vst3::ParamID id, vst3::ParamValue value) {
    if (!isParameterId(id)) return vst3::kInvalidArgument;
    const auto index = static_cast<ParameterIndex>(id);
    keep(index, toNormalized(index, toPlain(index, value)));
    return vst3::kResultOk;
}

vst3::tresult Controller::setComponentHandler(vst3::IComponentHandler *handler) {
    if (handler == handler_) return vst3::kResultOk;
    if (handler != nullptr) handler->addRef();
    if (handler_ != nullptr) handler_->release();
    handler_ = handler;
    return vst3::kResultOk;
}

vst3::IPlugView *Controller::createView(vst3::FIDString name) {
    if (name == nullptr || std::string_view(name) != vst3::kEditorViewName || instrument_ == nullptr) return nullptr;
    return createEditorView(*this, instrument_);
}

vst3::tresult Controller::connect(vst3::IConnectionPoint *other) {
    if (other == nullptr) return vst3::kInvalidArgument;
    if (peer_ != nullptr) return vst3::kResultFalse;
    peer_ = other;
    // Connected second, the processor's link went nowhere: ask for it again.
    if (instrument_ == nullptr) {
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
    return controller != nullptr ? static_cast<vst3::IEditController *>(controller) : nullptr;
}

}  // namespace quorvane::vst3adapter
