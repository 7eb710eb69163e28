// The artwork built into the module where there are no module resources: the same bytes that the
// Windows resource script gives the DLL.
#pragma once

#include <cstddef>

namespace quorvane::resources {

struct EmbeddedBitmap {
    int id;
    const unsigned char *dib;
    std::size_t size;
};

// The bytes of bitmap `id` as a BITMAP resource holds them (BITMAPINFOHEADER, colour table,
// rows), or nullptr when the module has no such bitmap.
const EmbeddedBitmap *findEmbeddedBitmap(int id);

}  // namespace quorvane::resources
