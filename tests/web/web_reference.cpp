// Writes into a folder what the browser build must reproduce exactly:
//   performance.json       the cross-build performance as timed events, for a fixed-rate render;
//   render-44100.f32,
//   render-48000.f32       the plug-in's render of it at each rate, one channel, little-endian;
//   editor.rgba            the editor's first frame, 297 x 394 RGBA bytes, top row first;
//   drag.json              a knob drag and the value the plug-in's editor leaves;
//   presets.json           the factory presets' names and the values each gives the seven
//                          parameters (null: the preset leaves it alone).
// A browser's context keeps one rate for a whole render, so the performance's change of rate
// part way is left out, and each rate is rendered from the start.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/presets.h"
#include "tests/editor/editor_harness.h"
#include "tests/support/crossbuild_performance.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

bool writeBytes(const std::string &path, const void *data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    return out.good();
}

std::vector<float> renderAt(float sampleRate) {
    HostedEffect effect;
    effect.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
    effect.dispatch(vst2::effMainsChanged, 0, 1);
    std::vector<float> samples;
    for (const PerformanceStep &step : crossBuildPerformance()) {
        for (const auto &[index, value] : step.settings) effect.setParameter(index, value);
        if (!step.midi.empty()) effect.sendMidi(step.midi);
        const std::vector<float> block = effect.render(step.frames);
        samples.insert(samples.end(), block.begin(), block.end());
    }
    return samples;
}

// Settings before notes on the same frame, as the render above applies them.
std::string performanceJson() {
    std::ostringstream json;
    json << "{\"events\":[";
    std::int64_t frame = 0;
    bool first = true;
    char value[32];
    for (const PerformanceStep &step : crossBuildPerformance()) {
        for (const auto &[index, setting] : step.settings) {
            std::snprintf(value, sizeof value, "%.9g", static_cast<double>(setting));
            json << (first ? "" : ",") << "{\"frame\":" << frame << ",\"parameter\":" << index << ",\"value\":" << value
                 << "}";
            first = false;
        }
        for (const auto &message : step.midi) {
            json << (first ? "" : ",") << "{\"frame\":" << frame << ",\"midi\":[";
            for (std::size_t i = 0; i < message.size(); ++i) json << (i ? "," : "") << int(message[i]);
            json << "]}";
            first = false;
        }
        frame += step.frames;
    }
    json << "],\"frames\":" << frame << "}\n";
    return json.str();
}

std::string presetsJson() {
    std::ostringstream json;
    json << "[";
    bool first = true;
    for (const Preset &preset : factoryPresets()) {
        json << (first ? "" : ",") << "{\"name\":\"" << preset.name << "\",\"values\":[";
        for (int i = 0; i < kNumParameters; ++i) {
            float value = 0.0f;
            char text[32] = "null";
            if (preset.value(static_cast<ParameterIndex>(i), value))
                std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
            json << (i ? "," : "") << text;
        }
        json << "]}";
        first = false;
    }
    json << "]\n";
    return json.str();
}

std::vector<unsigned char> rgba(const Frame &frame) {
    std::vector<unsigned char> bytes;
    bytes.reserve(frame.pixels.size() * 4);
    for (std::uint32_t pixel : frame.pixels) {
        bytes.push_back(static_cast<unsigned char>(pixel >> 16));
        bytes.push_back(static_cast<unsigned char>(pixel >> 8));
        bytes.push_back(static_cast<unsigned char>(pixel));
        bytes.push_back(255);
    }
    return bytes;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_reference FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool written = true;
    for (const float rate : {44100.0f, 48000.0f}) {
        const std::vector<float> samples = renderAt(rate);
        written &= writeBytes(folder + "/render-" + std::to_string(int(rate)) + ".f32", samples.data(),
                              samples.size() * sizeof(float));
    }
    const std::string performance = performanceJson();
    written &= writeBytes(folder + "/performance.json", performance.data(), performance.size());
    const std::string presets = presetsJson();
    written &= writeBytes(folder + "/presets.json", presets.data(), presets.size());

    EditorHarness editor;
    editor.open();
    editor.idle();
    const std::vector<unsigned char> picture = rgba(editor.readWindow());
    written &= writeBytes(folder + "/editor.rgba", picture.data(), picture.size());

    // Press the AmpRate knob, move up three times, down once, then up and out of the window (the
    // drag holds the mouse), and release out there.
    const int x = 109, y = 368;
    const int moves[][2] = {{x, y - 4}, {x, y - 9}, {x, y - 15}, {x, y - 12}, {400, 200}};
    editor.press(x, y);
    for (const auto &to : moves) editor.move(to[0], to[1]);
    editor.release(moves[4][0], moves[4][1]);
    char value[32];
    std::snprintf(value, sizeof value, "%.9g", static_cast<double>(editor.parameter(kAmpRate)));
    std::ostringstream drag;
    drag << "{\"parameter\":" << int(kAmpRate) << ",\"press\":[" << x << "," << y << "],\"moves\":[";
    for (std::size_t i = 0; i < std::size(moves); ++i)
        drag << (i ? "," : "") << "[" << moves[i][0] << "," << moves[i][1] << "]";
    drag << "],\"value\":" << value << "}\n";
    written &= writeBytes(folder + "/drag.json", drag.str().data(), drag.str().size());
    editor.close();

    if (!written) std::fprintf(stderr, "web_reference: cannot write into %s\n", folder.c_str());
    return written ? 0 : 1;
}
