// The scale the desktop asks windows to be drawn at, where X11 desktops say it.
//
// GTK's GDK_SCALE (a whole number) comes first, as GTK itself reads it; otherwise the Xft.dpi
// resource of the X server (what desktops set for a dense screen), over the 96 dpi of 1x.
#pragma once

#include <string_view>

namespace quorvane::standalone {

// From the two sources as given: `gdkScale` null where the variable is unset, `resources` the
// server's resource string (XResourceManagerString), null where it has none. 1 where neither
// says anything usable.
double desktopScale(const char *gdkScale, const char *resources);

// The same, read from the environment and from the display DISPLAY names.
double desktopScale();

}  // namespace quorvane::standalone
