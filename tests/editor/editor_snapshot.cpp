// Writes a picture of the editor in play, as the host's window shows it, to a .bmp file: a held
// note gliding toward its target while one knob is being dragged. The README's picture is made
// with the Windows DLL under Wine (scripts/editor-snapshot.sh).
#include <cstdio>
#include <fstream>
#include <vector>

#include "engine/parameters.h"
#include "tests/editor/editor_harness.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Builds the whole file in memory as an uncompressed 24-bit BMP: a 14-byte file header, a 40-byte
// info header, then the pixels. The buffer starts zeroed, so the header fields not set below,
// compression among them, and the row padding already hold the zeros they need.
void writeBmp(const Frame &frame, const char *path) {
    // BMP rows are padded to a multiple of four bytes: a width of 10 needs 30 bytes and gets (30 +
    // 3) & ~3 = 32.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(frame.width) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(frame.height);
    std::vector<unsigned char> file(54 + imageBytes, 0);
    auto put32 = [&file](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(frame.width));
    put32(22, static_cast<std::uint32_t>(frame.height));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < frame.height; ++y) {
        // A positive height in the header means the bottom row is stored first, so frame row 0
        // lands last in the file.
        unsigned char *row = &file[54 + static_cast<std::size_t>(frame.height - 1 - y) * rowBytes];
        for (int x = 0; x < frame.width; ++x) {
            const std::uint32_t pixel = frame.at(x, y);
            row[3 * x] = static_cast<unsigned char>(pixel);
            row[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(pixel >> 16);
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_snapshot OUT.bmp\n");
        return 2;
    }
    EditorHarness editor;
    editor.open();
    editor.setParameter(kFrqRate, 0.3f);
    editor.setParameter(kFrqOSht, 0.85f);
    editor.setParameter(kAmpDcy, 0.3f);
    sendMidi(editor.record(), {{0x90, 57, 110}});
    render(editor.record(), 44100 * 2);
    sendMidi(editor.record(), {{0x90, 88, 90}});
    render(editor.record(), 5500);
    // The four moves take the pointer from y 366 to 360. The button is still down when the window
    // is read; releasing before that would lose the dragged knob's look.
    editor.press(137, 368);
    for (int step = 0; step < 4; ++step) editor.move(137, 366 - 2 * step);
    editor.idle();
    writeBmp(editor.readWindow(), argv[1]);
    editor.release(137, 360);
    return 0;
}
