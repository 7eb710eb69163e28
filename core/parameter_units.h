// The parameters' values in the units the sound has, both ways, for the formats that can show a
// plug-in's own text (CLAP, VST 3): what a knob does to the sound rather than where it stands.
//
// - Pitch target: the nearest note's name and the frequency the oscillator sounds ("A4 440.0 Hz").
// - Pitch rate, loudness rate: the spring's natural (undamped) frequency ("10.6 Hz").
// - Pitch overshoot, loudness overshoot: the time constant in which a swing about the target dies
//   away ("31.1 ms"); at the top of the knob it never does ("endless").
// - Loudness decay: the time constant of the loudness target's fall while nothing holds the voice
//   ("92.9 ms"); low on the knob it does not fall at all ("none").
// - Loudness target: the peak level the voice settles at, in decibels ("-15.1 dB").
//
// Each text is taken from the block coefficients the voice itself computes, at the sample rate
// given, since the springs act per sample: the same knob rings longer and lower at 22.05 kHz than
// at 96 kHz. A text read back gives a value that shows the same text again.
//
// Any thread; nothing here allocates. VST 2 keeps its own texts (core/parameter_text.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/parameters.h"

namespace quorvane {

// Room for the longest text, "C#10 12540 Hz" and the like, and its terminating zero.
inline constexpr std::size_t kUnitTextCapacity = 24;

// Writes the value's text and a terminating zero. False, writing nothing, for an index outside
// the table or a buffer shorter than kUnitTextCapacity.
bool formatParameterInUnits(ParameterIndex index, float value, double sampleRate, char *destination,
                            std::size_t capacity);

// Reads a text as formatParameterInUnits writes it, or as a person would type it: the number alone
// in the unit shown ("440", "10", "92.9"), with the unit ("440 Hz", "1.2 kHz", "0.5 s"), a note
// name for the pitch target ("A4", "Bb3", "c#5"), or the words shown at the ends ("endless",
// "none", "-inf"). The result is held to the parameter's range. False, with `value` untouched, for
// any other text.
bool readParameterInUnits(ParameterIndex index, std::string_view text, double sampleRate, float &value);

}  // namespace quorvane
