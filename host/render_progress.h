// How long a render is and how far it has come, told to the person waiting for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quorvane::host {

// A length of time as a person reads it: "1.5 s", "12 min 5 s", "4 h 20 min", "16 days 4 h".
std::string describeDuration(double seconds);

// Why a render of `seconds` is refused when it may last at most `maxSeconds`.
std::string tooLongMessage(double seconds, double maxSeconds);

// One line of progress: "rendering 42%: 12.3 s of 29.2 s, 8.1x real time".
std::string progressText(std::int64_t framesDone, std::int64_t totalFrames, double sampleRate, double elapsedSeconds);

// Shows `progressText` on one line that is rewritten in place, once a render has taken about a
// second, and clears it at the end. Meant for a terminal: the caller passes null for anything
// else, and nothing is shown.
class RenderProgress {
public:
    RenderProgress(std::FILE *out, std::int64_t totalFrames, double sampleRate);
    ~RenderProgress() { finish(); }
    RenderProgress(const RenderProgress &) = delete;
    RenderProgress &operator=(const RenderProgress &) = delete;

    // `frames` more frames are rendered. Looks at the clock only every few thousand frames, so
    // that a render in tiny blocks pays nothing for it.
    void advance(std::int32_t frames);
    // Clears the line, so that what is printed next starts on a clean one; shows nothing more.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t kFramesBetweenChecks = 4096;

    std::FILE *out_;
    std::int64_t totalFrames_;
    double sampleRate_;
    std::int64_t framesDone_ = 0;
    std::int64_t nextCheck_ = kFramesBetweenChecks;
    Clock::time_point start_;
    Clock::time_point nextShow_;
    std::size_t shownWidth_ = 0;
};

}  // namespace quorvane::host
