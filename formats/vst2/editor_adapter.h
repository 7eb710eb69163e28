// The editor as a VST 2 host sees it: the AEffEditor object that effEditGetRect, effEditOpen,
// effEditIdle and effEditClose reach. It owns the format-neutral SynthEditor and only translates.
//
// Threads: the host's user-interface thread, like the editor it wraps.
#pragma once

#include <cstdint>

#include "core/editor_connection.h"
#include "editor/synth_editor.h"
#include "formats/vst2/audio_effect.h"

namespace quorvane {

class EditorAdapter final : public AEffEditor {
public:
    // The connection must outlive the adapter.
    explicit EditorAdapter(EditorConnection &connection) : editor_(connection) {}

    // Stores the address of the editor's rectangle, which lives as long as the adapter, and
    // answers 1; 0 without a place to store it.
    std::int32_t getRect(ERect **rect) override;
    // Answers 0 when no window could be made in `window` (on Linux: no display, or no such window).
    std::int32_t open(void *window) override { return editor_.open(window) ? 1 : 0; }
    void close() override { editor_.close(); }
    void idle() override { editor_.idle(); }

    SynthEditor &editor() { return editor_; }

    // The standalone program's request (interfaces/vst2_editor_scale.h); the rectangle follows.
    std::int32_t setScale(double scale) {
        editor_.setScale(scale);
        rect_ = {0, 0, static_cast<std::int16_t>(editor_.scaledHeight()),
                 static_cast<std::int16_t>(editor_.scaledWidth())};
        return editor_.scale();
    }

private:
    SynthEditor editor_;
    ERect rect_{0, 0, SynthEditor::kHeight, SynthEditor::kWidth};
};

}  // namespace quorvane
