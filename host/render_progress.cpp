/*
 * Words render durations and, while a render runs, keeps one status line up to date on a stream.
 * Each advance() adds to a frame count that gates a clock reading, and the clock in turn gates the
 * drawing, so most of the cost is skipped between updates. The widest line drawn so far is
 * remembered for padding later lines and for blanking the line in finish(), which also silences
 * the object for good.
 */
#include "host/render_progress.h"

#include <algorithm>
#include <cmath>

#include "hosting/formatted.h"

namespace quorvane::host {
namespace {

using hosting::formatted;

constexpr std::chrono::seconds kQuietStart{1};
constexpr std::chrono::milliseconds kBetweenShows{250};

}  // namespace

std::string describeDuration(double seconds) {
    // NaN fails the comparison, so it reads "an unknown time", as does negative infinity.
    if (!std::isfinite(seconds)) return seconds > 0.0 ? "forever" : "an unknown time";
    // Each unit is rounded before it is chosen, so 59.97 s reads "1 min 0 s", not "60.0 s".
    if (std::round(seconds * 10.0) < 600.0) return formatted("%.1f s", seconds);
    // 3599.7 s rounds to 3600 here, skips the minutes branch and reads "1 h 0 min" rather than "60
    // min 0 s".
    const double wholeSeconds = std::round(seconds);
    if (wholeSeconds < 3600.0) {
        return formatted("%.0f min %.0f s", std::floor(wholeSeconds / 60.0), std::fmod(wholeSeconds, 60.0));
    }
    const double minutes = std::round(seconds / 60.0);
    if (minutes < 24.0 * 60.0) {
        return formatted("%.0f h %.0f min", std::floor(minutes / 60.0), std::fmod(minutes, 60.0));
    }
    const double hours = std::round(seconds / 3600.0);
    if (hours < 24.0 * 3652.0) {
        const double days = std::floor(hours / 24.0);
        return formatted("%.0f day%s %.0f h", days, days == 1.0 ? "" : "s", std::fmod(hours, 24.0));
    }
    return formatted("%.3g years", seconds / (365.25 * 86400.0));
}

std::string tooLongMessage(double seconds, double maxSeconds) {
    std::string message = "the render would last " + describeDuration(seconds);
    // Past a minute, the exact figure too.
    if (std::isfinite(seconds) && seconds >= 59.95) message += formatted(" (%.1f s)", seconds);
    return message + formatted(", longer than --max-seconds allows (%g s)", maxSeconds);
}

std::string progressText(std::int64_t framesDone, std::int64_t totalFrames, double sampleRate, double elapsedSeconds) {
    const double done = static_cast<double>(framesDone);
    const double total = static_cast<double>(totalFrames);
    // Whole percent, rounded down, so that 100% means finished.
    const double percent = total > 0.0 ? std::clamp(std::floor(100.0 * done / total), 0.0, 100.0) : 100.0;
    // The floor on the elapsed time keeps the division finite when no time has passed.
    const double speed = done / sampleRate / std::max(elapsedSeconds, 1e-9);
    return formatted("rendering %.0f%%: %.1f s of %.1f s, %.*fx real time", percent, done / sampleRate,
                     total / sampleRate, speed >= 100.0 ? 0 : 1, speed);
}

// start_ must stay declared before nextShow_ in the class, since members initialise in declaration
// order and nextShow_ is computed from it.
RenderProgress::RenderProgress(std::FILE *out, std::int64_t totalFrames, double sampleRate)
    : out_(out),
      totalFrames_(totalFrames),
      sampleRate_(sampleRate),
      start_(Clock::now()),
      nextShow_(start_ + kQuietStart) {}

void RenderProgress::advance(std::int32_t frames) {
    framesDone_ += frames;
    if (out_ == nullptr || framesDone_ < nextCheck_) return;
    // With 64-frame blocks the clock is read on every 64th call: at 4096 frames, then 8192.
    nextCheck_ = framesDone_ + kFramesBetweenChecks;
    const Clock::time_point now = Clock::now();
    if (now < nextShow_) return;
    nextShow_ = now + kBetweenShows;

    std::string line =
        progressText(framesDone_, totalFrames_, sampleRate_, std::chrono::duration<double>(now - start_).count());
    const std::size_t width = line.size();
    // A shorter line must cover all of the one before it.
    if (width < shownWidth_) line.append(shownWidth_ - width, ' ');
    shownWidth_ = std::max(shownWidth_, width);
    std::fprintf(out_, "\r%s", line.c_str());
    std::fflush(out_);
}

void RenderProgress::finish() {
    if (out_ != nullptr && shownWidth_ > 0) {
        std::fprintf(out_, "\r%s\r", std::string(shownWidth_, ' ').c_str());
        std::fflush(out_);
    }
    // A null stream makes later advance() calls only count frames, and the destructor's second
    // finish() writes nothing.
    out_ = nullptr;
    shownWidth_ = 0;
}

}  // namespace quorvane::host
