/*
 * Encodes an RGB image through libpng into a temporary file beside the target, then renames it
 * into place. writePng owns the file, the libpng structs and the row buffer, and encodePng only
 * borrows them, so an error that jumps out of the encoding still leaves the cleanup to writePng.
 */
#include "files/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvane::host {

namespace {

// libpng reports failure by a long jump back here; nothing with a destructor lives in this frame.
bool encodePng(png_structp png, png_infop info, std::FILE *file, const RgbImage &image, png_bytep row) {
    // setjmp returns 0 at first and non-zero when libpng jumps back, so it has to stand before the
    // libpng calls that can fail.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto width = static_cast<std::size_t>(image.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // The top byte is dropped: 0x00FF8040 becomes 255, 128, 64. The vector must hold at
            // least width * height pixels.
            const std::uint32_t pixel = image.pixels[y * width + x];
            row[3 * x] = static_cast<png_byte>(pixel >> 16);
            row[3 * x + 1] = static_cast<png_byte>(pixel >> 8);
            row[3 * x + 2] = static_cast<png_byte>(pixel);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writePng(const RgbImage &image, const std::string &path, std::string &error) {
    const std::string temporary = path + ".partial";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
    // If either struct could not be created, info is null: encoding is skipped and the cleanup
    // below still runs.
    const bool written = info != nullptr && encodePng(png, info, file, image, row.data());
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may be written out only here, so a failed close counts as a failed write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace quorvane::host
