#include "core/parameter_units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/parameter_table.h"
#include "engine/voice.h"

namespace quorvane {
namespace {

// The oscillator's cycle in table steps, and the 0.35 of the level (the voice's own constants).
constexpr double kCycleSteps = 3141.0;
constexpr double kLevelScale = static_cast<double>(0.35f);
constexpr double kFallbackSampleRate = 44100.0;

constexpr std::string_view kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr std::string_view kEndless = "endless";
constexpr std::string_view kNone = "none";
constexpr std::string_view kSilent = "-inf";

double usableRate(double sampleRate) {
    return std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : kFallbackSampleRate;
}

// The coefficients the voice computes for a block with this one value set; nothing holds it.
BlockCoefficients coefficientsWith(ParameterIndex index, float value) {
    ParameterBlock block;
    block.set(index, value);
    return computeBlockCoefficients(block, false);
}

// ---- Writing -----------------------------------------------------------------------------------

class Writer {
public:
    Writer(char *destination, std::size_t capacity) : at_(destination), end_(destination + capacity - 1) {}
    ~Writer() { *at_ = '\0'; }

    void text(std::string_view part) {
        for (char c : part)
            if (at_ < end_) *at_++ = c;
    }
    // Three significant digits (four for frequencies of the pitch), never a thousands' exponent.
    void number(double value, int significant) {
        const double magnitude = value != 0.0 ? std::floor(std::log10(std::fabs(value))) : 0.0;
        int decimals = magnitude >= significant - 1 ? 0 : significant - 1 - static_cast<int>(magnitude);
        // A value that rounds up into the next power of ten (9.996 to 10.00) keeps its digits' count.
        if (decimals > 0 && std::fabs(std::round(value * std::pow(10.0, decimals))) >= std::pow(10.0, significant))
            --decimals;
        char digits[48];
        const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
        text(result.ec == std::errc{} ? std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)) : "0");
    }

private:
    char *at_;
    char *end_;
};

double pitchFrequency(float value, double sampleRate) {
    return static_cast<double>(phaseIncrement(value, static_cast<float>(sampleRate))) * sampleRate / kCycleSteps;
}

void writePitch(Writer &out, float value, double sampleRate) {
    const double frequency = pitchFrequency(value, sampleRate);
    const auto note = static_cast<int>(std::lround(69.0 + 12.0 * std::log2(frequency / 440.0)));
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 1;
    out.text(kNoteNames[static_cast<std::size_t>(((note % 12) + 12) % 12)]);
    char octaveText[8];
    const auto result = std::to_chars(octaveText, octaveText + sizeof octaveText, octave);
    out.text(std::string_view(octaveText, static_cast<std::size_t>(result.ptr - octaveText)));
    out.text(" ");
    out.number(frequency, 4);
    out.text(" Hz");
}

// A swing about the target loses the square root of the damping factor per sample.
double swingMilliseconds(float damping, double sampleRate) {
    return -2000.0 / (sampleRate * std::log(static_cast<double>(damping)));
}

double decayMilliseconds(float decay, double sampleRate) {
    return -1000.0 / (sampleRate * std::log(static_cast<double>(decay)));
}

double naturalFrequency(float spring, double sampleRate) {
    return std::sqrt(static_cast<double>(spring) * sampleRate) / (2.0 * std::numbers::pi);
}

// ---- Reading -----------------------------------------------------------------------------------

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameWord(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != word[i]) return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A number and what follows it; false unless the text starts with a finite number.
bool leadingNumber(std::string_view text, double &number, std::string_view &rest) {
    // from_chars takes no leading plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || !std::isfinite(number)) return false;
    rest = trimmed(text.substr(static_cast<std::size_t>(end - text.data())));
    return true;
}

// A number with one of the units given (an empty one allowed, meaning the first), scaled to it.
struct Unit {
    std::string_view name;
    double scale;
};

template <std::size_t count>
bool numberIn(std::string_view text, const Unit (&units)[count], double &number) {
    std::string_view rest;
    if (!leadingNumber(text, number, rest)) return false;
    if (rest.empty()) return true;
    for (const Unit &unit : units) {
        if (sameWord(rest, unit.name)) {
            number *= unit.scale;
            return true;
        }
    }
    return false;
}

constexpr Unit kHertz[] = {{"hz", 1.0}, {"khz", 1000.0}};
constexpr Unit kMilliseconds[] = {{"ms", 1.0}, {"s", 1000.0}};
constexpr Unit kDecibels[] = {{"db", 1.0}};

// A note name at the start of the text ("A4", "Bb3", "c#-1"): its number, and what follows it.
bool leadingNote(std::string_view text, int &note, std::string_view &rest) {
    constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (text.empty() || lower(text.front()) < 'a' || lower(text.front()) > 'g') return false;
    int semitone = kSemitones[lower(text.front()) - 'a'];
    std::size_t at = 1;
    if (at < text.size() && (text[at] == '#' || text[at] == 'b')) semitone += text[at++] == '#' ? 1 : -1;
    int octave = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), octave);
    if (error != std::errc{} || octave < -1 || octave > 10) return false;
    note = (octave + 1) * 12 + semitone;
    rest = trimmed(text.substr(static_cast<std::size_t>(end - text.data())));
    return true;
}

bool readPitch(std::string_view text, double &value) {
    double frequency = 0.0;
    int note = 0;
    std::string_view rest;
    if (leadingNote(text, note, rest)) {
        if (rest.empty()) {
            frequency = 440.0 * std::exp2((note - 69) / 12.0);
        } else {
            // A frequency after the name, as the text shows them, is the more exact of the two;
            // cut to four digits it may lie past the quarter tone that names the other note.
            if (!numberIn(rest, kHertz, frequency) || !(frequency > 0.0)) return false;
            constexpr double kInsideQuarterTone = 0.5 - 1e-4;
            const double semitones = 69.0 + 12.0 * std::log2(frequency / 440.0);
            const double nearest = std::clamp(semitones, note - kInsideQuarterTone, note + kInsideQuarterTone);
            frequency = 440.0 * std::exp2((nearest - 69.0) / 12.0);
        }
    } else if (!numberIn(text, kHertz, frequency)) {
        return false;
    }
    if (!(frequency > 0.0)) {
        value = 0.0;
        return true;
    }
    // The inverse of the oscillator's pitch, 440 * 2^(8v - 4) at every rate.
    value = (std::log2(frequency / 440.0) + 4.0) / 8.0;
    return true;
}

bool readRate(std::string_view text, double sampleRate, double &value) {
    double frequency = 0.0;
    if (!numberIn(text, kHertz, frequency)) return false;
    if (frequency <= 0.0) frequency = 0.0;
    // spring = (2 pi f)^2 / rate and spring = 0.8 v^3.
    const double angular = 2.0 * std::numbers::pi * frequency;
    value = std::cbrt(angular * angular / sampleRate / 0.8);
    return true;
}

// A time constant in milliseconds (or seconds, with its unit), at least 0; infinite for `never`,
// the word the text shows for a swing that never dies or a fall that never starts, and for "inf".
bool readMilliseconds(std::string_view text, std::string_view never, double &milliseconds) {
    if (sameWord(text, never) || sameWord(text, "inf") || sameWord(text, "infinite")) {
        milliseconds = std::numeric_limits<double>::infinity();
        return true;
    }
    if (!numberIn(text, kMilliseconds, milliseconds)) return false;
    if (milliseconds < 0.0) milliseconds = 0.0;
    return true;
}

bool readOvershoot(std::string_view text, double sampleRate, double &value) {
    double milliseconds = 0.0;
    if (!readMilliseconds(text, kEndless, milliseconds)) return false;
    // damping = exp(-2 / (rate * seconds)) and damping = 0.005 sqrt(v) + 0.995; no time, no swing.
    const double damping = milliseconds > 0.0 ? std::exp(-2000.0 / (sampleRate * milliseconds)) : 0.0;
    const double root = (damping - 0.995) / 0.005;
    value = root > 0.0 ? root * root : 0.0;
    return true;
}

bool readDecay(std::string_view text, double sampleRate, double &value) {
    double milliseconds = 0.0;
    if (!readMilliseconds(text, kNone, milliseconds)) return false;
    // decay = exp(-1 / (rate * seconds)) and decay = 1 - (v / 2)^6; no time, the fastest fall.
    const double fall = milliseconds > 0.0 ? -std::expm1(-1000.0 / (sampleRate * milliseconds)) : 1.0;
    value = 2.0 * std::pow(fall, 1.0 / 6.0);
    return true;
}

bool readLevel(std::string_view text, double &value) {
    if (sameWord(text, kSilent) || sameWord(text, "-inf db")) {
        value = 0.0;
        return true;
    }
    double decibels = 0.0;
    if (!numberIn(text, kDecibels, decibels)) return false;
    value = decibels > 60.0 ? 1.0 : std::pow(10.0, decibels / 20.0) / kLevelScale;
    return true;
}

}  // namespace

bool formatParameterInUnits(ParameterIndex index, float value, double sampleRate, char *destination,
                            std::size_t capacity) {
    if (!isParameterIndex(index) || destination == nullptr || capacity < kUnitTextCapacity) return false;
    sampleRate = usableRate(sampleRate);
    value = limitToRange(index, value);
    Writer out(destination, capacity);
    const BlockCoefficients coefficients = coefficientsWith(index, value);
    switch (index) {
    case kFrqTarg:
        writePitch(out, value, sampleRate);
        break;
    case kFrqOSht:
    case kAmpOSht: {
        const float damping = index == kFrqOSht ? coefficients.freqDamp : coefficients.ampDamp;
        if (damping >= 1.0f) {
            out.text(kEndless);
        } else {
            out.number(swingMilliseconds(damping, sampleRate), 3);
            out.text(" ms");
        }
        break;
    }
    case kFrqRate:
    case kAmpRate:
        out.number(naturalFrequency(index == kFrqRate ? coefficients.freqSpring : coefficients.ampSpring, sampleRate),
                   3);
        out.text(" Hz");
        break;
    case kAmpDcy:
        if (coefficients.targetDecay >= 1.0f) {
            out.text(kNone);
        } else {
            out.number(decayMilliseconds(coefficients.targetDecay, sampleRate), 3);
            out.text(" ms");
        }
        break;
    case kAmpTarg:
        if (value <= 0.0f) {
            out.text(kSilent);
        } else {
            out.number(20.0 * std::log10(kLevelScale * static_cast<double>(value)), 3);
        }
        out.text(" dB");
        break;
    default:
        break;
    }
    return true;
}

bool readParameterInUnits(ParameterIndex index, std::string_view text, double sampleRate, float &value) {
    if (!isParameterIndex(index)) return false;
    sampleRate = usableRate(sampleRate);
    text = trimmed(text);
    if (text.empty()) return false;
    double read = 0.0;
    bool accepted = false;
    switch (index) {
    case kFrqTarg:
        accepted = readPitch(text, read);
        break;
    case kFrqOSht:
    case kAmpOSht:
        accepted = readOvershoot(text, sampleRate, read);
        break;
    case kFrqRate:
    case kAmpRate:
        accepted = readRate(text, sampleRate, read);
        break;
    case kAmpDcy:
        accepted = readDecay(text, sampleRate, read);
        break;
    case kAmpTarg:
        accepted = readLevel(text, read);
        break;
    default:
        break;
    }
    if (!accepted || std::isnan(read)) return false;
    // Far outside every range, before a conversion to float that could overflow.
    if (read > 16.0) read = 16.0;
    if (read < -16.0) read = -16.0;
    value = limitToRange(index, static_cast<float>(read));
    return true;
}

}  // namespace quorvane
