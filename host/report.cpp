/*
 * Formats what a run prints: three functions write aligned rows to a stream the caller gives, and
 * one builds the closing line as a string for the caller to place. The rows are read from the
 * instrument as they are printed, while the summary works only from the finished render's totals.
 */
#include "host/report.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "hosting/formatted.h"

namespace quorvane::host {

using hosting::formatted;

void printIdentity(std::FILE *out, const std::string &path, HostedInstrument &instrument) {
    std::fprintf(out, "%-13s %s\n", "plug-in", path.c_str());
    for (const IdentityRow &row : instrument.identityRows()) {
        std::fprintf(out, "%-13s %s\n", row.label.c_str(), row.text.c_str());
    }
}

void printParameters(std::FILE *out, HostedInstrument &instrument) {
    const std::int32_t count = instrument.parameterCount();
    std::fprintf(out, "parameters    %d\n", count);
    if (count == 0) return;
    // The name column as wide as the longest name ("Loudness overshoot"), within reason.
    constexpr std::size_t kNarrowest = 16;
    constexpr std::size_t kWidest = 40;
    // Only names longer than 16 characters widen the column: a longest name of 18 gives 18, while
    // one of 50 gives 40 and is still printed whole, pushing the rest of its row to the right.
    std::size_t width = kNarrowest;
    for (std::int32_t index = 0; index < count; ++index)
        width = std::max(width, std::min(instrument.parameterName(index).size(), kWidest));
    const int nameWidth = static_cast<int>(width);
    std::fprintf(out, "  %5s  %-*s %-10s %-16s %s\n", "index", nameWidth, "name", "value", "display", "label");
    for (std::int32_t index = 0; index < count; ++index) {
        std::fprintf(out, "  %5d  %-*s %-10.6g %-16s %s\n", index, nameWidth, instrument.parameterName(index).c_str(),
                     static_cast<double>(instrument.parameter(index)), instrument.parameterDisplay(index).c_str(),
                     instrument.parameterLabel(index).c_str());
    }
}

void printHostRequests(std::FILE *out, const HostedInstrument &instrument) {
    std::fprintf(out, "host requests %s\n", instrument.hostRequests().c_str());
}

std::string summaryLine(const std::string &outputPath, const RenderResult &result, int sampleRate, int channels,
                        std::int64_t clippedSamples) {
    const double seconds = static_cast<double>(result.frames) / sampleRate;
    const auto peak = static_cast<double>(result.peak);
    // Zero has no logarithm, so a zero peak reads as silent; a peak of 0.5 gives -6.02 dBFS.
    const std::string level =
        peak > 0.0 ? formatted("peak %.4f (%.2f dBFS)", peak, 20.0 * std::log10(peak)) : std::string("silent");
    // A render too quick for the clock to see is still reported with a finite factor.
    const double speed = seconds / std::max(result.processingSeconds, 1e-9);
    // The speed loses its decimal from 100 up: 10 s rendered in 2 s reads 5.0, and in 0.05 s it
    // reads 200.
    std::string line = formatted("%s: %.3f s at %d Hz, %d channel%s, %s, %.*f times faster than real time",
                                 outputPath.c_str(), seconds, sampleRate, channels, channels == 1 ? "" : "s",
                                 level.c_str(), speed >= 100.0 ? 0 : 1, speed);
    // The peak leaves these samples out, so a render of nothing else reads silent with this count
    // after it.
    if (result.nonFiniteSamples > 0) {
        line += formatted(", %lld non-finite samples", static_cast<long long>(result.nonFiniteSamples));
    }
    if (clippedSamples > 0) {
        line += formatted(", %lld samples clipped to full scale", static_cast<long long>(clippedSamples));
    }
    return line;
}

}  // namespace quorvane::host
