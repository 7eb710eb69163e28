/*
 * Produces the opening picture by running the real instrument and editor in a window and reading
 * the pixels back. The painted bitmaps are first turned into resource bytes and stored in two
 * maps, from which findEmbeddedBitmap answers. This must be done before the editor is opened, or
 * it would find no artwork.
 */
#include "resources/generator/opening_frame.h"

#include <map>

#include "editor/synth_editor.h"
#include "plugin/synth_effect.h"
#include "resources/embedded_bitmaps.h"
#include "window/win32.h"

namespace quorvane {
namespace {

// The bitmaps the window layer loads in this program: the ones being painted. Defined here, the
// program's own findEmbeddedBitmap is the one the linker takes, never the committed artwork's.
std::map<int, std::vector<unsigned char>> &paintedDibs() {
    static std::map<int, std::vector<unsigned char>> dibs;
    return dibs;
}

// Each entry points at bytes owned by paintedDibs. A map never moves its elements on insertion, so
// adding further bitmaps leaves the earlier pointers valid.
std::map<int, resources::EmbeddedBitmap> &paintedEntries() {
    static std::map<int, resources::EmbeddedBitmap> entries;
    return entries;
}

vst2::intptr VST_CALLBACK silentHost(vst2::AEffect *, std::int32_t, std::int32_t, vst2::intptr, void *, float) {
    return 0;
}

LRESULT CALLBACK parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A popup window has no caption or border, so its client area is the full size asked for.
HWND createParentWindow(int width, int height) {
    static const char kClassName[] = "QuorvaneArtworkPreview";
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = parentProcedure;
    windowClass.lpszClassName = kClassName;
    RegisterClassExA(&windowClass);
    return CreateWindowExA(0, kClassName, "", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

namespace resources {

const EmbeddedBitmap *findEmbeddedBitmap(int id) {
    const auto found = paintedEntries().find(id);
    return found != paintedEntries().end() ? &found->second : nullptr;
}

}  // namespace resources

namespace artwork {

Canvas composeOpeningFrame(const std::vector<ArtworkBitmap> &artwork) {
    // A resource keeps a .bmp file without its 14-byte file header.
    constexpr std::size_t kFileHeaderSize = 14;
    for (const ArtworkBitmap &entry : artwork) {
        const std::vector<unsigned char> file = encodeBmpFile(entry.bitmap);
        auto &dib = paintedDibs()[entry.file.id];
        dib.assign(file.begin() + kFileHeaderSize, file.end());
        // Assigning the bytes may have moved them, so the entry is rewritten each time, after the
        // assignment.
        paintedEntries()[entry.file.id] = {entry.file.id, dib.data(), dib.size()};
    }

    // Stays black if the effect has no editor or the editor has no window.
    Canvas frame(resources::kSkinWidth, resources::kSkinHeight, rgb(0, 0, 0));
    auto *effect = new SynthEffect(&silentHost);
    vst2::AEffect *record = effect->getAeffect();
    HWND parent = createParentWindow(resources::kSkinWidth, resources::kSkinHeight);
    record->dispatcher(record, vst2::effEditOpen, 0, 0, parent, 0.0f);
    // The effect knows its editor only by the base class; the cast relies on createSynthEditor
    // having made a SynthEditor.
    if (auto *editor = static_cast<SynthEditor *>(effect->getEditor()); editor != nullptr && editor->hWnd != nullptr) {
        HDC windowDC = GetDC(editor->hWnd);
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const COLORREF colour = GetPixel(windowDC, x, y);
                frame.setPixel(x, y, fromRgb8({GetRValue(colour), GetGValue(colour), GetBValue(colour)}));
            }
        }
        ReleaseDC(editor->hWnd, windowDC);
    }
    // Teardown runs inwards out: the editor closes while its effect and parent window still exist,
    // then the effect, and the parent goes last. Neither `effect` nor `record` may be used after
    // effClose.
    record->dispatcher(record, vst2::effEditClose, 0, 0, nullptr, 0.0f);
    record->dispatcher(record, vst2::effClose, 0, 0, nullptr, 0.0f);
    DestroyWindow(parent);
    return frame;
}

}  // namespace artwork
}  // namespace quorvane
