/*
 * Enlarges a canvas by repeating pixels and hands it to libpng row by row, so only one enlarged
 * row is held here at a time. The output file closes itself on every return, while the libpng
 * structures have to be destroyed by hand on each path after their creation. Errors inside libpng
 * arrive as a jump to the setjmp test, which is why that comes before the first call that writes.
 */
#include "tools/artwork/preview.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace quorvane::artwork {

bool writePng(const Canvas &canvas, int scale, const std::string &path, std::string &error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Catches both failures, since info stays null when png could not be made.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng could not start";
        return false;
    }

    const auto width = static_cast<png_uint_32>(canvas.width() * scale);
    const auto height = static_cast<png_uint_32>(canvas.height() * scale);
    std::vector<png_byte> row(width * 3);
    // libpng reports errors by a long jump back here; only plain data lives across it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgb8 colour = toRgb8(canvas.pixel(x, y));
            for (int repeat = 0; repeat < scale; ++repeat) {
                // Three bytes per pixel: at scale 3, x = 2 and repeat = 1 give output column 7,
                // which starts at byte 21.
                png_byte *out = &row[(static_cast<std::size_t>(x) * scale + repeat) * 3];
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
            }
        }
        // The finished row goes out `scale` times, which does the vertical enlargement.
        for (int repeat = 0; repeat < scale; ++repeat) png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace quorvane::artwork
