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

class Canvas {
public:
    Canvas(int width, int height, Colour fill) : width_(width), height_(height), pixels_(width * height, fill) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    Colour pixel(int x, int y) const { return pixels_[y * width_ + x]; }
    void setPixel(int x, int y, Colour colour) {
        if (inside(x, y)) pixels_[y * width_ + x] = colour;
    }
    void blendPixel(int x, int y, Colour colour, double opacity) {
        if (inside(x, y)) pixels_[y * width_ + x] = mix(pixels_[y * width_ + x], colour, opacity);
    }

    // Paints `paint(x, y)` (evaluated at each pixel's centre) over the pixels within `bounds`,
    // each in proportion to the share of it that `shape(x, y)` covers, times `opacity`. The share
    // is counted on a grid of 8 × 8 points, so it is a multiple of 1/64 and exactly 0 for a pixel
    // the shape does not reach: whatever lies outside a shape is never touched.
    template <class Shape, class Paint>
    void fill(Bounds bounds, const Shape &shape, const Paint &paint, double opacity = 1.0) {
        constexpr int kGrid = 8;
        const int left = std::max(0, static_cast<int>(std::floor(bounds.left)));
        const int top = std::max(0, static_cast<int>(std::floor(bounds.top)));
        const int right = std::min(width_, static_cast<int>(std::ceil(bounds.right)));
        const int bottom = std::min(height_, static_cast<int>(std::ceil(bounds.bottom)));
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                int hits = 0;
                for (int j = 0; j < kGrid; ++j) {
                    for (int i = 0; i < kGrid; ++i) {
                        const double sampleX = x + (i + 0.5) / kGrid;
                        const double sampleY = y + (j + 0.5) / kGrid;
                        if (shape(sampleX, sampleY)) ++hits;
                    }
                }
                if (hits == 0) continue;
                const double coverage = static_cast<double>(hits) / (kGrid * kGrid);
                blendPixel(x, y, paint(x + 0.5, y + 0.5), coverage * opacity);
            }
        }
    }

    template <class Shape>
    void fill(Bounds bounds, const Shape &shape, Colour colour, double opacity = 1.0) {
        fill(
            bounds, shape, [colour](double, double) { return colour; }, opacity);
    }

private:
    int width_;
    int height_;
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
