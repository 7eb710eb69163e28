// Pictures as PNG files: what `quorvane-host --editor-png` writes of a plug-in's editor. Linux only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::host {

// 0x00RRGGBB pixels, top row first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool operator==(const RgbImage &) const = default;
};

// Writes the image as an 8-bit RGB PNG, replacing `path` only once the whole file is written.
bool writePng(const RgbImage &image, const std::string &path, std::string &error);

}  // namespace quorvane::host
