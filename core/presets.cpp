#include "core/presets.h"

namespace quorvane {
namespace {

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Values as { pitch overshoot, pitch rate, loudness decay, loudness overshoot, loudness rate }.
// Beside each, what it does to two held notes an octave apart at 44.1 kHz.
constexpr Preset kPresets[] = {
    // The instrument as it starts: 10.6 Hz springs, 31 ms swings, a 93 ms fall after release.
    {"initial", "Initial", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
    // Rises by about 25 dB over a second and goes on rising, falling only seconds after release.
    {"slow-swell", "Slow swell", {0.0f, 0.45f, 0.2f, 0.0f, 0.1f}},
    // Each pitch jump overshoots its note by octaves and bounces round it for a second or more.
    {"bouncing-siren", "Bouncing siren", {0.97f, 0.35f, 0.35f, 0.3f, 0.5f}},
    // Strikes at once with a little bounce and is gone within 50 ms of release: short notes blip.
    {"plucked-blip", "Plucked blip", {0.2f, 1.0f, 0.7f, 0.6f, 1.0f}},
    // The loudness target never decays: the last note sounds on at its level until the next.
    {"endless-drone", "Endless drone", {0.0f, 0.3f, 0.0f, 0.0f, 0.3f}},
    // Glides an octave in about half a second, without overshoot.
    {"lazy-portamento", "Lazy portamento", {0.1f, 0.3f, 0.4f, 0.2f, 0.4f}},
    // Both springs ring: the pitch passes its note and swings back twice before it settles.
    {"wobbly-overshoot", "Wobbly overshoot", {0.9f, 0.7f, 0.45f, 0.85f, 0.65f}},
    // The loudness swing never dies: a 12 Hz tremolo round the target that holds after release.
    {"endless-tremolo", "Endless tremolo", {0.0f, 0.6f, 0.0f, 1.0f, 0.55f}},
    // Reaches each note within 50 ms and stops short, 20 dB down 50 ms after release.
    {"snappy-keys", "Snappy keys", {0.0f, 0.85f, 0.65f, 0.0f, 0.85f}},
    // A soft attack of about a second and a tail of seconds.
    {"soft-pad", "Soft pad", {0.25f, 0.5f, 0.25f, 0.0f, 0.22f}},
    // A fast pitch sweep that passes each note and springs back, and a short ring at release.
    {"chirp", "Chirp", {0.6f, 1.0f, 0.7f, 0.5f, 0.9f}},
};

}  // namespace

bool Preset::value(ParameterIndex index, float &knobValue) const {
    for (std::size_t i = 0; i < kPresetKnobs.size(); ++i) {
        if (kPresetKnobs[i] == index) {
            knobValue = knobs[i];
            return true;
        }
    }
    return false;
}

std::span<const Preset> factoryPresets() {
    return kPresets;
}

const Preset *findPreset(std::string_view idOrName) {
    for (const Preset &preset : kPresets)
        if (preset.id == idOrName || sameText(preset.name, idOrName)) return &preset;
    return nullptr;
}

}  // namespace quorvane
