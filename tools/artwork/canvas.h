// A picture being painted: double-precision colours and anti-aliased shapes.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/artwork/colour.h"

namespace quorvane::artwork {

// A region of the picture in pixel units; pixel (x, y) covers [x, x + 1) × [y, y + 1).
struct Bounds {
    double left, top, right, bottom;
};

// The picture is laid out in the pixels of the 1x editor whatever its scale: at 2x each of those
// is 2 × 2 device pixels. Pixel-wise painting (gradients, rules, the pixel lettering) fills whole
// blocks; shapes are sampled at the device pixels, so a 2x knob, screw or mark is drawn afresh at
// twice the resolution, never enlarged.
class Canvas {
public:
    Canvas(int width, int height, Colour fill, int scale = 1)
        : width_(width),
          height_(height),
          scale_(scale),
          pixels_(static_cast<std::size_t>(width * scale) * static_cast<std::size_t>(height * scale), fill) {}

    int width() const { return width_; }
    int height() const { return height_; }
    int scale() const { return scale_; }
    int deviceWidth() const { return width_ * scale_; }
    int deviceHeight() const { return height_ * scale_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // The top-left device pixel of the block.
    Colour pixel(int x, int y) const { return devicePixel(x * scale_, y * scale_); }
    void setPixel(int x, int y, Colour colour) {
        if (!inside(x, y)) return;
        for (int j = 0; j < scale_; ++j)
            for (int i = 0; i < scale_; ++i) at(x * scale_ + i, y * scale_ + j) = colour;
    }
    void blendPixel(int x, int y, Colour colour, double opacity) {
        if (!inside(x, y)) return;
        for (int j = 0; j < scale_; ++j)
            for (int i = 0; i < scale_; ++i) blendDevicePixel(x * scale_ + i, y * scale_ + j, colour, opacity);
    }

    Colour devicePixel(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(deviceWidth()) +
                       static_cast<std::size_t>(x)];
    }
    void setDevicePixel(int x, int y, Colour colour) {
        if (insideDevice(x, y)) at(x, y) = colour;
    }
    void blendDevicePixel(int x, int y, Colour colour, double opacity) {
        if (insideDevice(x, y)) at(x, y) = mix(at(x, y), colour, opacity);
    }

    // Paints `paint(x, y)` (evaluated at each device pixel's centre) over the device pixels within
    // `bounds`, each in proportion to the share of it that `shape(x, y)` covers, times `opacity`.
    // The share is counted on a grid of 8 × 8 points, so it is a multiple of 1/64 and exactly 0 for
    // a pixel the shape does not reach: whatever lies outside a shape is never touched.
    template <class Shape, class Paint>
    void fill(Bounds bounds, const Shape &shape, const Paint &paint, double opacity = 1.0) {
        constexpr int kGrid = 8;
        const double scale = scale_;
        const int left = std::max(0, static_cast<int>(std::floor(bounds.left * scale)));
        const int top = std::max(0, static_cast<int>(std::floor(bounds.top * scale)));
        const int right = std::min(deviceWidth(), static_cast<int>(std::ceil(bounds.right * scale)));
        const int bottom = std::min(deviceHeight(), static_cast<int>(std::ceil(bounds.bottom * scale)));
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                int hits = 0;
                for (int j = 0; j < kGrid; ++j) {
                    for (int i = 0; i < kGrid; ++i) {
                        const double sampleX = (x + (i + 0.5) / kGrid) / scale;
                        const double sampleY = (y + (j + 0.5) / kGrid) / scale;
                        if (shape(sampleX, sampleY)) ++hits;
                    }
                }
                if (hits == 0) continue;
                const double coverage = static_cast<double>(hits) / (kGrid * kGrid);
                blendDevicePixel(x, y, paint((x + 0.5) / scale, (y + 0.5) / scale), coverage * opacity);
            }
        }
    }

    template <class Shape>
    void fill(Bounds bounds, const Shape &shape, Colour colour, double opacity = 1.0) {
        fill(
            bounds, shape, [colour](double, double) { return colour; }, opacity);
    }

private:
    Colour &at(int x, int y) {
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(deviceWidth()) +
                       static_cast<std::size_t>(x)];
    }
    bool insideDevice(int x, int y) const { return x >= 0 && y >= 0 && x < deviceWidth() && y < deviceHeight(); }

    int width_;
    int height_;
    int scale_;
    std::vector<Colour> pixels_;
};

// Shapes for Canvas::fill: tests of whether a point lies inside.
struct Disc {
    double centreX, centreY, radius;
    bool operator()(double x, double y) const {
        const double dx = x - centreX, dy = y - centreY;
        return dx * dx + dy * dy <= radius * radius;
    }
    Bounds bounds() const { return {centreX - radius, centreY - radius, centreX + radius, centreY + radius}; }
};

// A straight stroke with round ends: every point within `halfWidth` of the segment.
struct Stroke {
    double fromX, fromY, toX, toY, halfWidth;
    bool operator()(double x, double y) const {
        const double segmentX = toX - fromX, segmentY = toY - fromY;
        const double lengthSquared = segmentX * segmentX + segmentY * segmentY;
        double along = lengthSquared > 0.0 ? ((x - fromX) * segmentX + (y - fromY) * segmentY) / lengthSquared : 0.0;
        along = std::clamp(along, 0.0, 1.0);
        const double dx = x - (fromX + along * segmentX), dy = y - (fromY + along * segmentY);
        return dx * dx + dy * dy <= halfWidth * halfWidth;
    }
    Bounds bounds() const {
        return {std::min(fromX, toX) - halfWidth, std::min(fromY, toY) - halfWidth, std::max(fromX, toX) + halfWidth,
                std::max(fromY, toY) + halfWidth};
    }
};

struct Box {
    double left, top, right, bottom;
    bool operator()(double x, double y) const { return x >= left && x < right && y >= top && y < bottom; }
    Bounds bounds() const { return {left, top, right, bottom}; }
};

}  // namespace quorvane::artwork
