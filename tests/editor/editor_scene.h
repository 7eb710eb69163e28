// One state of the instrument, reached by both builds in the same way, in which the editor is
// pictured: the Linux build through quorvane-host --editor-png, the Windows DLL under Wine by a
// test that plays the same blocks into it and reads its window back. The pictures must be equal
// pixel for pixel. A low note has been held, then a high one is gliding toward its target when the
// render ends, with the pitch spring soft and ringing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/parameter_table.h"

namespace quorvane::testing::editor_scene {

inline constexpr int kSampleRate = 44100;
inline constexpr std::int32_t kBlockSize = 512;

struct Setting {
    ParameterIndex index;
    float value;
};
inline constexpr Setting kSettings[] = {{kFrqRate, 0.3f}, {kFrqOSht, 0.85f}, {kAmpDcy, 0.3f}};

struct Note {
    // In pulses at 480 a quarter and 120 beats a minute: 960 pulses a second, exact in seconds.
    int pulses;
    unsigned char bytes[3];
};
inline constexpr int kPulsesPerQuarter = 480;
inline constexpr double kPulsesPerSecond = 960.0;
inline constexpr Note kNotes[] = {{0, {0x90, 57, 110}}, {1920, {0x90, 88, 90}}};
// The file ends with its last note; the render goes on this long after it.
inline constexpr int kEndPulses = 1920;
inline constexpr double kTailSeconds = 0.125;

// The picture the Linux build leaves for the Windows test to compare with: its size, then its
// 0x00RRGGBB pixels top row first, all as little-endian 32-bit words.
inline constexpr const char *kLinuxPictureDump = "editor-linux.pixels";
inline constexpr const char *kLinuxPicture = "editor-linux.png";

}  // namespace quorvane::testing::editor_scene
