/*
 * Runs the real editor in a window and reads its pixels back into a canvas. The painted bitmaps
 * are first encoded and stored in static maps, from which the editor's bitmap lookup is answered,
 * so they must be in place before the editor is created. The editor then opens inside a bare
 * parent window, is copied pixel by pixel, and is taken down before the parent and the objects it
 * was built on.
 */
#include "tools/artwork/opening_frame.h"

#include <map>
#include <memory>

#include "core/instrument.h"
#include "core/instrument_editor_connection.h"
#include "editor/synth_editor.h"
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

// Entries point into the byte vectors of paintedDibs. Map nodes do not move when other ids are
// added, so those pointers hold until a vector is assigned again, and then its entry must be
// renewed as well.
std::map<int, resources::EmbeddedBitmap> &paintedEntries() {
    static std::map<int, resources::EmbeddedBitmap> entries;
    return entries;
}

// Nobody listens to the editor's changes here; the opening frame makes none.
class SilentReporter final : public ParameterReporter {
public:
    void beginEdit(ParameterIndex) override {}
    void reportChange(ParameterIndex, float) override {}
    void endEdit(ParameterIndex) override {}
};

LRESULT CALLBACK parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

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

// An id that was not painted gives null.
const EmbeddedBitmap *findEmbeddedBitmap(int id) {
    const auto found = paintedEntries().find(id);
    return found != paintedEntries().end() ? &found->second : nullptr;
}

}  // namespace resources

namespace artwork {

Canvas composeOpeningFrame(const std::vector<ArtworkBitmap> &artwork, int editorScale) {
    // A resource keeps a .bmp file without its 14-byte file header.
    constexpr std::size_t kFileHeaderSize = 14;
    for (const ArtworkBitmap &entry : artwork) {
        const std::vector<unsigned char> file = encodeBmpFile(entry.bitmap);
        auto &dib = paintedDibs()[entry.file.id];
        dib.assign(file.begin() + kFileHeaderSize, file.end());
        // Taken only after the assignment above, which may move the bytes.
        paintedEntries()[entry.file.id] = {entry.file.id, dib.data(), dib.size()};
    }

    // The canvas is as large as the scaled window, one canvas pixel to one window pixel. It starts
    // black and is returned that way if the editor does not open.
    Canvas frame(resources::kSkinWidth * editorScale, resources::kSkinHeight * editorScale, rgb(0, 0, 0));
    auto instrument = std::make_unique<Instrument>();
    SilentReporter reporter;
    // The connection refers to the instrument and the reporter, and the editor to the connection,
    // so they are declared in the order that lets destruction run backwards.
    InstrumentEditorConnection connection(*instrument, reporter);
    auto editor = std::make_unique<SynthEditor>(connection);
    editor->setScale(editorScale);
    HWND parent = createParentWindow(frame.width(), frame.height());
    if (editor->open(parent)) {
        HDC windowDC = GetDC(editor->hWnd);
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const COLORREF colour = GetPixel(windowDC, x, y);
                // A COLORREF keeps red in its lowest byte; the macros pick the components out in
                // the order Rgb8 expects.
                frame.setPixel(x, y, fromRgb8({GetRValue(colour), GetGValue(colour), GetBValue(colour)}));
            }
        }
        ReleaseDC(editor->hWnd, windowDC);
    }
    // The editor goes first, while its parent window and its connection still exist.
    editor.reset();
    DestroyWindow(parent);
    return frame;
}

}  // namespace artwork
}  // namespace quorvane
