// Elsewhere than Windows a module's bitmaps are the artwork embedded in it. The native window
// tests link this stand-in in its place: it serves the fixture files, as the resource script
// gives them to the Windows test programs, and any DIB a test adds.
#pragma once

#include <vector>

namespace quorvane::window_test {

// Makes `dib` (header, colour table, rows) the bitmap `id` of the test program.
void addTestBitmap(int id, std::vector<unsigned char> dib);

}  // namespace quorvane::window_test
