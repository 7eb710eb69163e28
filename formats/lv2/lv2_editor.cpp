/*
 * Bridges an LV2 host and the drawn editor, which reads the values and positions kept here. Port
 * events from the host refresh that copy and raise a redraw flag that the editor collects. In the
 * other direction a knob step is written to its control port at once, while pad changes only mark
 * the state as changed, and `idle` sends them as one atom message. `create` picks one of two modes
 * for the object's life: embedded in the host's parent window, or in an own window driven by
 * `show`, `hide` and `idle`.
 */
#include "formats/lv2/lv2_editor.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/identity.h"
#include "formats/lv2/lv2_ids.h"

namespace quorvane::lv2 {
namespace {

// A string_view need not end in a zero, which the host's map function expects, hence the copy.
LV2_URID mapUri(const LV2_URID_Map &map, std::string_view uri) {
    const std::string text(uri);
    return map.map(map.handle, text.c_str());
}

// Null means either that the feature is absent or that its data is null; where the difference
// matters, `hasFeature` tells them apart.
const void *findFeature(const LV2_Feature *const *features, const char *uri) {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature *const *feature = features; *feature != nullptr; ++feature) {
        if ((*feature)->URI != nullptr && std::strcmp((*feature)->URI, uri) == 0) return (*feature)->data;
    }
    return nullptr;
}

// Whether a feature was given at all: ui:parent's data is the window id, and may be 0.
bool hasFeature(const LV2_Feature *const *features, const char *uri) {
    if (features == nullptr) return false;
    for (const LV2_Feature *const *feature = features; *feature != nullptr; ++feature) {
        if ((*feature)->URI != nullptr && std::strcmp((*feature)->URI, uri) == 0) return true;
    }
    return false;
}

// The scale a host on a dense screen asks for through the options feature (ui:scaleFactor, a
// float); 1 where it says nothing, or says it in another type.
float scaleFactor(const LV2_Feature *const *features, const LV2_URID_Map &map) {
    const auto *options = static_cast<const LV2_Options_Option *>(findFeature(features, LV2_OPTIONS__options));
    if (options == nullptr) return 1.0f;
    const LV2_URID key = mapUri(map, LV2_UI__scaleFactor), type = mapUri(map, LV2_ATOM__Float);
    // The list ends at an option whose key is 0 and whose value is null; either one alone does not
    // end it.
    for (const LV2_Options_Option *option = options; option->key != 0 || option->value != nullptr; ++option) {
        if (option->key == key && option->type == type && option->size == sizeof(float) && option->value != nullptr) {
            float value = 1.0f;
            std::memcpy(&value, option->value, sizeof value);
            return value;
        }
    }
    return 1.0f;
}

}  // namespace

// All URIDs are mapped here, so `map` is not kept. `touch` is kept as a pointer into the host's
// data and has to outlive the editor.
Lv2Editor::Lv2Editor(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_URID_Map &map,
                     const LV2UI_Touch *touch)
    : write_(write),
      controller_(controller),
      touch_(touch),
      eventTransfer_(mapUri(map, LV2_ATOM__eventTransfer)),
      padMessage_(mapUri(map, kPadMessageUri)),
      padHeldKey_(mapUri(map, kPadHeldUri)),
      padPitchKey_(mapUri(map, kPadPitchUri)),
      padLoudnessKey_(mapUri(map, kPadLoudnessUri)) {
    // Gives the editor something to draw until the first port events arrive.
    for (const ParameterInfo &parameter : kParameters) values_[parameter.index] = parameter.defaultValue;
    lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map *>(&map));
}

// The unique_ptr owns the half-built editor, so every early return destroys what exists so far; on
// success the caller takes ownership and must delete it.
Lv2Editor *Lv2Editor::create(LV2UI_Write_Function write, LV2UI_Controller controller,
                             const LV2_Feature *const *features, LV2UI_Widget *widget) {
    const auto *map = static_cast<const LV2_URID_Map *>(findFeature(features, LV2_URID__map));
    if (map == nullptr || map->map == nullptr || write == nullptr) return nullptr;
    const auto *touch = static_cast<const LV2UI_Touch *>(findFeature(features, LV2_UI__touch));
    std::unique_ptr<Lv2Editor> self(new (std::nothrow) Lv2Editor(write, controller, *map, touch));
    if (self == nullptr) return nullptr;
    self->editor_.reset(new (std::nothrow) SynthEditor(*self));
    if (self->editor_ == nullptr) return nullptr;
    // Fill mode and scale are set before the window opens and before a size is reported to the
    // host.
    self->editor_->fillHostWindow(true);
    self->editor_->setScale(scaleFactor(features, *map));

    if (hasFeature(features, LV2_UI__parent)) {
        void *parent = const_cast<void *>(findFeature(features, LV2_UI__parent));
        if (!self->editor_->open(parent)) return nullptr;
        if (widget != nullptr) {
            *widget = reinterpret_cast<LV2UI_Widget>(self->editor_->systemWindow());
        }
        if (const auto *resize = static_cast<const LV2UI_Resize *>(findFeature(features, LV2_UI__resize))) {
            if (resize->ui_resize != nullptr)
                resize->ui_resize(resize->handle, self->editor_->scaledWidth(), self->editor_->scaledHeight());
        }
    } else {
        // Shown later in a window of its own: the display must be there now, or never.
        self->ownWindow_ = TopLevelWindow::connect();
        if (self->ownWindow_ == nullptr) return nullptr;
        if (widget != nullptr) *widget = nullptr;
    }
    return self.release();
}

// The editor must go before the window it may be drawn in. Members are destroyed in reverse order
// of declaration, which would take `ownWindow_` first, so the order is spelled out here.
Lv2Editor::~Lv2Editor() {
    hide();
    editor_.reset();
    ownWindow_.reset();
}

// Accepts only plain floats (format 0, four bytes). With seven parameters, port 3 is parameter 3,
// while the audio ports 7 and 8 and the events port 9 reach the last branch and cause no redraw.
void Lv2Editor::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void *buffer) {
    if (format != 0 || size != sizeof(float) || buffer == nullptr) return;
    float value = 0.0f;
    std::memcpy(&value, buffer, sizeof value);
    if (port < kLeftOutputPort) {
        // The targets' inputs carry only what the host last sent; where the targets stand now the
        // plug-in tells through its target outputs.
        if (port == kFrqTarg || port == kAmpTarg) return;
        const auto parameter = static_cast<ParameterIndex>(port);
        values_[parameter] = limitToRange(parameter, value);
    } else if (port == kPitchPositionPort) {
        positions_.pitch = value;
    } else if (port == kLoudnessPositionPort) {
        positions_.loudness = value;
    } else if (port == kPitchTargetPort) {
        values_[kFrqTarg] = limitToRange(kFrqTarg, value);
    } else if (port == kLoudnessTargetPort) {
        values_[kAmpTarg] = limitToRange(kAmpTarg, value);
    } else {
        return;
    }
    redrawRequested_ = true;
}

// Reading clears the flag, so several port events between two calls lead to one redraw.
bool Lv2Editor::takeRedrawRequest() {
    return std::exchange(redrawRequested_, false);
}

// The pad's gesture is sent once per idle, as it stands then: every message reaches the plug-in
// at the start of its next block anyway, where the last one decides.
void Lv2Editor::setPadHeld(bool held) {
    padHeld_ = held;
    padChanged_ = true;
}

// Updates the local copy at once, so the editor need not wait for the plug-in's target outputs to
// come back through `portEvent`.
void Lv2Editor::changeTarget(ParameterIndex index, float value) {
    values_[index] = value;
    padChanged_ = true;
}

void Lv2Editor::beginKnobDrag(ParameterIndex index) {
    if (touch_ != nullptr && touch_->touch != nullptr)
        touch_->touch(touch_->handle, static_cast<std::uint32_t>(index), true);
}

// A knob step: the host writes the control port and records the change.
void Lv2Editor::changeKnob(ParameterIndex index, float value) {
    // The parameter index doubles as the port number, and format 0 marks the data as a plain
    // float.
    values_[index] = value;
    write_(controller_, static_cast<std::uint32_t>(index), sizeof value, 0, &value);
}

void Lv2Editor::endKnobDrag(ParameterIndex index) {
    if (touch_ != nullptr && touch_->touch != nullptr)
        touch_->touch(touch_->handle, static_cast<std::uint32_t>(index), false);
}

void Lv2Editor::sendPad() {
    // The message takes 88 of these bytes: 16 for the object's header and body, then 24 for each
    // of three properties (8 for key and context, 8 for the value's atom header, 4 for the value,
    // 4 of padding). Atoms need 8-byte alignment.
    alignas(8) std::uint8_t buffer[128];
    LV2_Atom_Forge &forge = forge_;
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, padMessage_);
    lv2_atom_forge_key(&forge, padHeldKey_);
    lv2_atom_forge_bool(&forge, padHeld_);
    lv2_atom_forge_key(&forge, padLoudnessKey_);
    lv2_atom_forge_float(&forge, values_[kAmpTarg]);
    lv2_atom_forge_key(&forge, padPitchKey_);
    lv2_atom_forge_float(&forge, values_[kFrqTarg]);
    lv2_atom_forge_pop(&forge, &frame);
    const auto *atom = reinterpret_cast<const LV2_Atom *>(buffer);
    // An atom's size field leaves out its own 8-byte header, so that is added: 8 + 80 = 88.
    write_(controller_, kEventsPort, static_cast<std::uint32_t>(sizeof(LV2_Atom) + atom->size), eventTransfer_, atom);
}

int Lv2Editor::idle() {
    // The close request is handled first, and the non-zero result tells the host that the window
    // is gone.
    if (ownWindow_ != nullptr && ownWindow_->shown() && ownWindow_->closeRequested()) {
        hide();
        return 1;
    }
    editor_->idle();
    // Runs after the editor's own idle, so pad changes made during that call leave in the same
    // round.
    if (std::exchange(padChanged_, false)) sendPad();
    return 0;
}

// Returns 0 when there is nothing to do or the window opened, 1 on failure. A failed open hides
// the window again, so a later call can start afresh.
int Lv2Editor::show() {
    if (ownWindow_ == nullptr) return 0;  // embedded: the host shows its own window
    if (ownWindow_->shown()) return 0;
    void *window = ownWindow_->show(identity::kName.data(), editor_->scaledWidth(), editor_->scaledHeight());
    if (window == nullptr) return 1;
    if (!editor_->open(window)) {
        hide();
        return 1;
    }
    return 0;
}

// Closes the editor before the window that holds it. Both objects stay alive for the next `show`;
// when embedded or already hidden, nothing happens.
int Lv2Editor::hide() {
    if (ownWindow_ == nullptr || !ownWindow_->shown()) return 0;
    editor_->close();
    ownWindow_->hide();
    return 0;
}

}  // namespace quorvane::lv2
