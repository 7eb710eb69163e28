// One scripted performance on the editor, the same for every build: the Linux module plays it
// through the X server with real input, the Windows DLL through its window's messages, and what
// their windows show at each `Show` must agree pixel for pixel. The Linux build writes its frames
// to a file (editor-script.frames, next to the module); a Windows build given that file in
// QUORVANE_REFERENCE_SCRIPT compares its own with them.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/editor/editor_harness.h"

namespace quorvane::testing::script {

enum class Action {
    PointTo,  // the pointer to (x, y), held button or not
    Press,    // the left button, where the pointer is
    Release,
    Render,  // x samples through the plug-in
    Show,    // an idle, then the window's pixels
};

struct Step {
    Action action;
    int x = 0;
    int y = 0;
};

// A pad press and drag across the pad and out of the window, a release outside, a knob dragged up
// and out below the window, and the glide between. Coordinates are the editor's; a host window
// placed at least 40 pixels from the screen's edges keeps every point on the screen.
inline const std::vector<Step> &steps() {
    static const std::vector<Step> script{
        {Action::PointTo, 149, 161},
        {Action::Press},
        {Action::PointTo, 60, 40},
        {Action::PointTo, 250, 290},
        {Action::Render, 4096},
        {Action::Show},
        {Action::PointTo, -30, 200},
        {Action::Release},
        {Action::Render, 8192},
        {Action::Show},
        {Action::PointTo, 140, 368},
        {Action::Press},
        {Action::PointTo, 140, 360},
        {Action::PointTo, 140, 352},
        {Action::PointTo, 141, 340},
        {Action::Show},
        {Action::PointTo, 140, 430},
        {Action::PointTo, 330, 420},
        {Action::Release},
        {Action::Render, 2048},
        {Action::Show},
    };
    return script;
}

inline constexpr char kFramesFile[] = "editor-script.frames";

// Frames one after the other, each its pixels top row first as 32-bit little-endian 0x00RRGGBB.
inline bool writeFrames(const std::string &path, const std::vector<Frame> &frames) {
    std::ofstream out(path, std::ios::binary);
    for (const Frame &frame : frames)
        for (std::uint32_t pixel : frame.pixels)
            for (int shift = 0; shift < 32; shift += 8) out.put(static_cast<char>((pixel >> shift) & 0xFF));
    return out.good();
}

inline std::vector<Frame> readFrames(const std::string &path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    std::vector<Frame> frames;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (;;) {
        Frame frame{width, height, std::vector<std::uint32_t>(count)};
        for (std::uint32_t &pixel : frame.pixels) {
            unsigned char bytes[4];
            if (!in.read(reinterpret_cast<char *>(bytes), 4)) return frames;
            pixel =
                bytes[0] | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
        }
        frames.push_back(std::move(frame));
    }
}

}  // namespace quorvane::testing::script
