// The X11 editor of the LV2 fixture: one plain window inside the host's. Like some editors in
// the wild it cannot be loaded twice into one process: loaded again after being unloaded, it
// aborts, as such an editor crashes on state its first load left behind.
#include <X11/Xlib.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kLoadedMark = "QUORVANE_FIXTURE_UI_LOADED";

__attribute__((constructor)) void loaded() {
    if (std::getenv(kLoadedMark) != nullptr) std::abort();
    setenv(kLoadedMark, "1", 1);
}

struct Editor {
    Display *display = nullptr;
    Window window = 0;
};

LV2UI_Handle instantiate(const LV2UI_Descriptor *, const char *, const char *, LV2UI_Write_Function, LV2UI_Controller,
                         LV2UI_Widget *widget, const LV2_Feature *const *features) {
    void *parent = nullptr;
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        if (std::strcmp(features[i]->URI, LV2_UI__parent) == 0) parent = features[i]->data;
    }
    if (parent == nullptr) return nullptr;
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    auto *editor = new Editor{display, 0};
    editor->window = XCreateSimpleWindow(display, static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent)), 0, 0,
                                         120, 80, 0, 0, 0);
    XMapWindow(display, editor->window);
    XFlush(display);
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(editor->window));
    return editor;
}

void cleanup(LV2UI_Handle handle) {
    auto *editor = static_cast<Editor *>(handle);
    XDestroyWindow(editor->display, editor->window);
    XCloseDisplay(editor->display);
    delete editor;
}

int idle(LV2UI_Handle) {
    return 0;
}

const void *extensionData(const char *uri) {
    static const LV2UI_Idle_Interface kIdle{idle};
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &kIdle : nullptr;
}

const LV2UI_Descriptor kDescriptor{FIXTURE_URI "#ui", instantiate, cleanup, nullptr, extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor *lv2ui_descriptor(std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
