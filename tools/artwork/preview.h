// A picture as a PNG file, for people to look at the artwork.
#pragma once

#include <string>

#include "tools/artwork/canvas.h"

namespace quorvane::artwork {

// Each pixel becomes a square of `scale` × `scale`. On failure returns false and says why in `error`.
bool writePng(const Canvas &canvas, int scale, const std::string &path, std::string &error);

}  // namespace quorvane::artwork
