#include "host/report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <vector>

namespace quorvane::host {
namespace {

std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string formatted(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    text.pop_back();
    return text;
}

std::string orNone(const std::string &text) {
    return text.empty() ? "(none)" : text;
}

const char *categoryName(vst2::intptr category) {
    switch (category) {
    case vst2::kPlugCategEffect:
        return "effect";
    case vst2::kPlugCategSynth:
        return "synth";
    case vst2::kPlugCategAnalysis:
        return "analysis";
    case vst2::kPlugCategMastering:
        return "mastering";
    case vst2::kPlugCategSpacializer:
        return "spatializer";
    case vst2::kPlugCategRoomFx:
        return "room effect";
    case vst2::kPlugSurroundFx:
        return "surround effect";
    case vst2::kPlugCategRestoration:
        return "restoration";
    case vst2::kPlugCategOfflineProcess:
        return "offline process";
    case vst2::kPlugCategShell:
        return "shell";
    case vst2::kPlugCategGenerator:
        return "generator";
    default:
        return "unknown";
    }
}

std::string flagNames(std::int32_t flags) {
    static constexpr struct {
        std::int32_t flag;
        const char *name;
    } kFlags[] = {
        {vst2::effFlagsHasEditor, "HasEditor"},
        {vst2::effFlagsHasClip, "HasClip"},
        {vst2::effFlagsHasVu, "HasVu"},
        {vst2::effFlagsCanMono, "CanMono"},
        {vst2::effFlagsCanReplacing, "CanReplacing"},
        {vst2::effFlagsProgramChunks, "ProgramChunks"},
        {vst2::effFlagsIsSynth, "IsSynth"},
        {vst2::effFlagsNoSoundInStop, "NoSoundInStop"},
        {vst2::effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
    };
    std::string names;
    std::int32_t known = 0;
    for (const auto &[flag, name] : kFlags) {
        known |= flag;
        if ((flags & flag) != 0) names += (names.empty() ? "" : " ") + std::string(name);
    }
    if ((flags & ~known) != 0) names += formatted("%s(other bits 0x%X)", names.empty() ? "" : " ", flags & ~known);
    return names.empty() ? "(none)" : names;
}

const char *answerText(vst2::intptr answer) {
    return answer > 0 ? "yes" : answer < 0 ? "no" : "don't know";
}

}  // namespace

std::string describeUniqueId(std::int32_t id) {
    const auto bits = static_cast<std::uint32_t>(id);
    std::string characters;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((bits >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) return formatted("0x%08X", bits);
        characters += c;
    }
    return formatted("'%s' (0x%08X)", characters.c_str(), bits);
}

void printIdentity(std::FILE *out, const std::string &path, PluginInstance &instance) {
    const PluginIdentity &id = instance.identity();
    std::fprintf(out, "plug-in       %s\n", path.c_str());
    std::fprintf(out, "effect name   %s\n", orNone(id.effectName).c_str());
    std::fprintf(out, "vendor        %s\n", orNone(id.vendor).c_str());
    std::fprintf(out, "product       %s\n", orNone(id.product).c_str());
    std::fprintf(out, "unique id     %s\n", describeUniqueId(id.uniqueId).c_str());
    std::fprintf(out, "version       %d (vendor version %lld, VST version %lld)\n", id.version,
                 static_cast<long long>(id.vendorVersion), static_cast<long long>(id.vstVersion));
    std::fprintf(out, "category      %s\n", categoryName(id.category));
    std::fprintf(out, "flags         %s\n", flagNames(id.flags).c_str());
    std::fprintf(out, "channels      %d in, %d out\n", id.numInputs, id.numOutputs);
    std::fprintf(out, "programs      %d\n", id.numPrograms);
    std::fprintf(out, "MIDI input    receiveVstEvents: %s, receiveVstMidiEvent: %s\n",
                 answerText(instance.canDo("receiveVstEvents")), answerText(instance.canDo("receiveVstMidiEvent")));
}

void printParameters(std::FILE *out, PluginInstance &instance) {
    const std::int32_t count = instance.identity().numParams;
    std::fprintf(out, "parameters    %d\n", count);
    if (count == 0) return;
    std::fprintf(out, "  %5s  %-16s %-10s %-16s %s\n", "index", "name", "value", "display", "label");
    for (std::int32_t index = 0; index < count; ++index) {
        std::fprintf(out, "  %5d  %-16s %-10.6g %-16s %s\n", index, instance.parameterName(index).c_str(),
                     static_cast<double>(instance.parameter(index)), instance.parameterDisplay(index).c_str(),
                     instance.parameterLabel(index).c_str());
    }
}

void printHostRequests(std::FILE *out, const PluginInstance &instance) {
    std::fprintf(out, "host requests %d for MIDI, %lld automation changes\n", instance.wantMidiRequests(),
                 static_cast<long long>(instance.automationCount()));
}

std::string summaryLine(const std::string &outputPath, const RenderResult &result, int sampleRate, int channels,
                        std::int64_t clippedSamples) {
    const double seconds = static_cast<double>(result.frames) / sampleRate;
    const auto peak = static_cast<double>(result.peak);
    const std::string level =
        peak > 0.0 ? formatted("peak %.4f (%.2f dBFS)", peak, 20.0 * std::log10(peak)) : std::string("silent");
    // A render too quick for the clock to see is still reported with a finite factor.
    const double speed = seconds / std::max(result.processingSeconds, 1e-9);
    std::string line = formatted("%s: %.3f s at %d Hz, %d channel%s, %s, %.*f times faster than real time",
                                 outputPath.c_str(), seconds, sampleRate, channels, channels == 1 ? "" : "s",
                                 level.c_str(), speed >= 100.0 ? 0 : 1, speed);
    if (result.nonFiniteSamples > 0) {
        line += formatted(", %lld non-finite samples", static_cast<long long>(result.nonFiniteSamples));
    }
    if (clippedSamples > 0) {
        line += formatted(", %lld samples clipped to full scale", static_cast<long long>(clippedSamples));
    }
    return line;
}

}  // namespace quorvane::host
