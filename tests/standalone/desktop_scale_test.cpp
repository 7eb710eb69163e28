// The desktop's scale as X11 desktops say it: GDK_SCALE first, then the server's Xft.dpi.
#include "standalone/desktop_scale.h"

#include <gtest/gtest.h>

namespace quorvane::standalone {
namespace {

// A null pointer stands for an unset GDK_SCALE or missing resource text. A dpi is divided by 96,
// so 144 gives 1.5, and a value that is no usable number falls back to 1.
TEST(DesktopScale, ComesFromGdkScaleThenXftDpiElseOne) {
    struct Case {
        const char *gdkScale;
        const char *resources;
        double scale;
    } cases[] = {
        {nullptr, nullptr, 1.0},
        {"2", "Xft.dpi:\t96\n", 2.0},  // GDK_SCALE wins
        {nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0},
        {nullptr, "Xft.dpi: 144", 1.5},
        {nullptr, "Xft.dpi:\t96\n", 1.0},
        {"1.5", "Xft.dpi:\t192\n", 2.0},  // GTK takes whole numbers only
        {"", nullptr, 1.0},
        {"0", nullptr, 1.0},
        {"-2", nullptr, 1.0},
        {"2x", nullptr, 1.0},
        {nullptr, "Xft.dpi:\tlots\n", 1.0},
        {nullptr, "Xft.dpi:\t-192\n", 1.0},
        {nullptr, "Xft.dpi:\tnan\n", 1.0},
        {nullptr, "Xft.dpi:\t1e300\n", 1.0},
        {nullptr, "Xft.dpix:\t192\n", 1.0},
        {nullptr, "", 1.0},
    };
    for (const Case &test : cases) {
        // A std::string can't be built from a null pointer, hence the placeholders for the trace.
        SCOPED_TRACE(std::string(test.gdkScale ? test.gdkScale : "(unset)") + " / " +
                     (test.resources ? test.resources : "(none)"));
        // Exact comparison works because 1.0, 1.5 and 2.0 have exact binary forms.
        EXPECT_EQ(desktopScale(test.gdkScale, test.resources), test.scale);
    }
}

}  // namespace
}  // namespace quorvane::standalone
