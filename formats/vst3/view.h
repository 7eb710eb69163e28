// The editor as a VST 3 view: the instrument's editor inside the host's window ("HWND" on
// Windows, "X11EmbedWindowID" on Linux), fixed at 297 x 394.
#pragma once

#include <memory>

#include "core/instrument.h"
#include "interfaces/vst3.h"

namespace quorvane::vst3adapter {

class Controller;

// A new view with one reference for the caller, or null when out of memory. It keeps the
// controller (which hears its knob drags) alive for as long as it lives.
vst3::IPlugView *createEditorView(Controller &controller, std::shared_ptr<Instrument> instrument);

}  // namespace quorvane::vst3adapter
