/*
 * Chooses a drawing scale from two text settings, taking the first that reads as a whole number
 * text and falls in range, and 1 if neither does. The two-argument desktopScale makes the decision
 * from plain strings; the other one fetches those strings from the environment and the X server.
 */
#include "standalone/desktop_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace quorvane::standalone {
namespace {

constexpr double kBaseDpi = 96.0;
// Anything beyond this is a mistake in the setting rather than a screen.
constexpr double kLargestScale = 8.0;

// std::from_chars also reads "inf" and "nan", so being finite is checked as well as the range.
bool usable(double scale) {
    return std::isfinite(scale) && scale > 0.0 && scale <= kLargestScale;
}

// The whole text as a number, nothing before or after it.
bool parse(std::string_view text, double &value) {
    // std::from_chars ignores the locale, so "1.5" reads the same everywhere, and it does not skip
    // leading blanks, which is why the dpi text is trimmed first.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

double desktopScale(const char *gdkScale, const char *resources) {
    double scale = 0.0;
    // A fraction such as "1.5" is passed over here and the dpi decides instead.
    if (gdkScale != nullptr && parse(gdkScale, scale) && scale == std::floor(scale) && usable(scale)) return scale;
    if (resources == nullptr) return 1.0;
    constexpr std::string_view kDpi = "Xft.dpi:";
    for (std::string_view rest = resources; !rest.empty();) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!line.starts_with(kDpi)) continue;
        double dpi = 0.0;
        if (parse(trimmed(line.substr(kDpi.size())), dpi) && usable(dpi / kBaseDpi)) return dpi / kBaseDpi;
        // The first Xft.dpi line settles it: 144 gives 1.5, while 960 would give 10, past the
        // limit, and so 1.
        return 1.0;
    }
    return 1.0;
}

double desktopScale() {
    const char *gdkScale = std::getenv("GDK_SCALE");
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) return desktopScale(gdkScale, nullptr);
    // The resource string belongs to the display, so it is read before the display is closed.
    const double scale = desktopScale(gdkScale, XResourceManagerString(display));
    XCloseDisplay(display);
    return scale;
}

}  // namespace quorvane::standalone
