// The UI binary's one export, lv2ui_descriptor, and the C functions behind the descriptor.
#include <lv2/ui/ui.h>

#include <cstring>

#include "formats/lv2/lv2_editor.h"
#include "formats/lv2/lv2_ids.h"

namespace quorvane::lv2 {
namespace {

// The handle is the very pointer instantiate returned, so the cast back restores its type.
Lv2Editor *self(LV2UI_Handle handle) {
    return static_cast<Lv2Editor *>(handle);
}

// A null result from create passes straight through and tells the host that no UI could be made.
LV2UI_Handle instantiate(const LV2UI_Descriptor *, const char *, const char *, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget *widget, const LV2_Feature *const *features) {
    return Lv2Editor::create(write, controller, features, widget);
}

void cleanup(LV2UI_Handle handle) {
    // Ends the ownership that create released to the host.
    delete self(handle);
}

void portEvent(LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void *buffer) {
    self(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) {
    return self(handle)->idle();
}

int show(LV2UI_Handle handle) {
    return self(handle)->show();
}

int hide(LV2UI_Handle handle) {
    return self(handle)->hide();
}

// The tables are static because the host goes on using the returned pointer after the call.
const void *extensionData(const char *uri) {
    static const LV2UI_Idle_Interface idleInterface{idle};
    static const LV2UI_Show_Interface showInterface{show, hide};
    if (uri == nullptr) return nullptr;
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    if (std::strcmp(uri, LV2_UI__showInterface) == 0) return &showInterface;
    return nullptr;
}

// The URI goes in through data(), so its text must end in a zero byte to be read as a C string.
const LV2UI_Descriptor kDescriptor{kEditorUri.data(), instantiate, cleanup, portEvent, extensionData};

}  // namespace
}  // namespace quorvane::lv2

// Hosts count up from 0 until they get null, so index 1 ends the list.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor *lv2ui_descriptor(std::uint32_t index) {
    return index == 0 ? &quorvane::lv2::kDescriptor : nullptr;
}
