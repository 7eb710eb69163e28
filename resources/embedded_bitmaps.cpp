#include "resources/embedded_bitmaps.h"

namespace quorvane::resources {
namespace {

// Written at build time from resources/artwork/*.bmp by embed_artwork.cmake: one array per
// bitmap and `kEmbeddedBitmaps`, the table of them.
#include "embedded_artwork.inc"

}  // namespace

const EmbeddedBitmap *findEmbeddedBitmap(int id) {
    for (const EmbeddedBitmap &bitmap : kEmbeddedBitmaps) {
        if (bitmap.id == id) return &bitmap;
    }
    return nullptr;
}

}  // namespace quorvane::resources
