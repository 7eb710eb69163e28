// The X11 display our programs show windows on: the one DISPLAY names.
#pragma once

#include <string>

struct _XDisplay;

namespace quorvane::host {

// Opens a connection to the display DISPLAY names. On failure returns null with `error` set to
// one line: no display named, or one that does not answer.
_XDisplay *openNamedDisplay(std::string &error);

// Whether a window could be shown now: the display opens (and is closed again).
bool displayAvailable(std::string &error);

}  // namespace quorvane::host
