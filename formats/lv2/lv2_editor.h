// The instrument's editor as an LV2 X11 UI: the same editor as in VST 2, fed by the host's port
// events instead of the effect's memory, since the DSP may run in another process.
//
// The host tells it the knobs' control inputs and the outputs the plug-in publishes each block
// (the voice's two positions and the two targets as the notes, the pad and the decay left them);
// it draws from its own copy of those. A knob step goes back as a control port write, which the
// host records as automation; the pad's press, moves and release go to the plug-in's events port
// as pad messages, which the host does not record.
//
// Threads: the host's user-interface thread, for every call.
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>

#include "editor/synth_editor.h"
#include "engine/parameters.h"
#include "engine/voice.h"
#include "plugin/editor_connection.h"

struct _XDisplay;

namespace quorvane::lv2 {

class Lv2Editor final : private ParameterChanges {
public:
    // Null without a display, without a URID map, or when no window can be made in `parent`.
    // With no parent the editor waits for `show`, in a window of its own.
    static Lv2Editor *create(LV2UI_Write_Function write, LV2UI_Controller controller,
                             const LV2_Feature *const *features, LV2UI_Widget *widget);
    ~Lv2Editor();

    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void *buffer);
    // Reads the window's events and redraws if anything changed; non-zero once the user has
    // closed the editor's own window.
    int idle();
    int show();
    int hide();

private:
    Lv2Editor(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_URID_Map &map);

    void setParameter(std::int32_t index, float value) override;
    void setParameterAutomated(std::int32_t index, float value) override;
    void sendPad(bool held);

    ParameterBlock parameters_;
    VoiceState voice_;
    EditorState state_;
    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    std::unique_ptr<SynthEditor> editor_;
    bool sentHeld_ = false;

    LV2_Atom_Forge forge_;
    LV2_URID eventTransfer_;
    LV2_URID padMessage_;
    LV2_URID padHeld_;
    LV2_URID padPitch_;
    LV2_URID padLoudness_;

    // The editor's own top-level window, for hosts that show it rather than embed it.
    struct _XDisplay *display_ = nullptr;
    unsigned long ownWindow_ = 0;
    unsigned long deleteWindow_ = 0;
    bool closedByUser_ = false;
};

}  // namespace quorvane::lv2
