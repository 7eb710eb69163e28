// The instrument's editor as an LV2 X11 UI: the same editor as in VST 2, fed by the host's port
// events instead of the instrument's memory, since the DSP may run in another process.
//
// `Lv2Editor` is the editor's connection here. The host tells it the knobs' control inputs and
// the outputs the plug-in publishes each block (the voice's two positions and the two targets as
// the notes, the pad and the decay left them); the editor draws from its copy of those. A knob
// step goes back as a control port write, which the host records as automation, inside the
// host's touch gesture where it offers one; the pad's press, moves and release go to the
// plug-in's events port as pad messages, which the host does not record.
//
// Threads: the host's user-interface thread, for every call.
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <memory>

#include "core/editor_connection.h"
#include "editor/synth_editor.h"
#include "window/top_level_window.h"

namespace quorvane::lv2 {

class Lv2Editor final : private EditorConnection {
public:
    // Null without a display, without a URID map, or when no window can be made in `parent`.
    // With no parent the editor waits for `show`, in a window of its own.
    static Lv2Editor *create(LV2UI_Write_Function write, LV2UI_Controller controller,
                             const LV2_Feature *const *features, LV2UI_Widget *widget);
    ~Lv2Editor();

    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void *buffer);
    // Reads the window's events, redraws if anything changed and sends what the pad did; non-zero
    // once the user has closed the editor's own window.
    int idle();
    int show();
    int hide();

private:
    Lv2Editor(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_URID_Map &map,
              const LV2UI_Touch *touch);

    float parameter(ParameterIndex index) const override { return values_[index]; }
    VoicePositions voicePositions() const override { return positions_; }
    bool takeRedrawRequest() override;
    void setPadHeld(bool held) override;
    void changeTarget(ParameterIndex index, float value) override;
    void beginKnobDrag(ParameterIndex index) override;
    void changeKnob(ParameterIndex index, float value) override;
    void endKnobDrag(ParameterIndex index) override;

    void sendPad();

    std::array<float, kNumParameters> values_{};
    VoicePositions positions_{0.0f, 1.0f};
    bool redrawRequested_ = false;
    bool padHeld_ = false;
    bool padChanged_ = false;

    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    const LV2UI_Touch *touch_;
    LV2_Atom_Forge forge_;
    LV2_URID eventTransfer_;
    LV2_URID padMessage_;
    LV2_URID padHeldKey_;
    LV2_URID padPitchKey_;
    LV2_URID padLoudnessKey_;
    std::unique_ptr<SynthEditor> editor_;

    // The editor's own top-level window, for hosts that show it rather than embed it.
    std::unique_ptr<TopLevelWindow> ownWindow_;
};

}  // namespace quorvane::lv2
