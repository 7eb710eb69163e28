// A host's two threads on one instance at once: the audio thread renders, delivers notes and
// plays back automation while the user-interface thread idles and paints the editor, drags the
// pad and the knobs, and reads the parameters and their texts. Every value that crosses the two
// must be an atomic; under ThreadSanitizer this test is what shows one that is not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "editor/editor_layout.h"
#include "engine/parameters.h"
#include "hosting/vst2/vst2_events.h"
#include "interfaces/vst2.h"
#include "tests/editor/editor_harness.h"

namespace quorvane::testing {
namespace {

constexpr auto kDuration = std::chrono::milliseconds(1500);
constexpr std::int32_t kBlock = 256;

// A small generator of our own, so the two threads never share one.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    int below(int limit) { return static_cast<int>(next() % static_cast<std::uint32_t>(limit)); }
    float unit() { return static_cast<float>(next() % 1001u) / 1000.0f; }

private:
    std::uint32_t state_;
};

struct AudioThreadResult {
    long blocks = 0;
    long nonFiniteSamples = 0;
};

// Notes at offsets within the block, host automation of any parameter, and the two render calls.
void playAudio(vst2::AEffect *effect, const std::atomic<bool> &stop, std::atomic<bool> &started,
               AudioThreadResult &result) {
    Noise noise(0x9E3779B9u);
    std::vector<float> left(kBlock), right(kBlock);
    float *outputs[] = {left.data(), right.data()};
    hosting::vst2::Vst2EventList events;
    while (!stop.load(std::memory_order_relaxed)) {
        events.clear();
        for (int i = noise.below(4); i > 0; --i) {
            const unsigned char note[3] = {static_cast<unsigned char>(noise.below(2) != 0 ? 0x90 : 0x80),
                                           static_cast<unsigned char>(noise.below(128)),
                                           static_cast<unsigned char>(noise.below(128))};
            events.addMidi(noise.below(kBlock), note, sizeof note);
        }
        effect->dispatcher(effect, vst2::effProcessEvents, 0, 0, events.events(), 0.0f);
        effect->setParameter(effect, noise.below(kNumParameters), noise.unit());
        if (noise.below(8) == 0) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            effect->process(effect, nullptr, outputs, kBlock);
        } else {
            effect->processReplacing(effect, nullptr, outputs, kBlock);
        }
        for (std::int32_t i = 0; i < kBlock; ++i) {
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) ++result.nonFiniteSamples;
        }
        ++result.blocks;
        started.store(true, std::memory_order_relaxed);
    }
}

struct EditorThreadResult {
    long gestures = 0;
    long unterminatedTexts = 0;
};

// One pad drag or one knob drag, then an idle, a paint and a reading of everything the host shows.
void playEditor(const EditorHarness &editor, Noise &noise, EditorThreadResult &result) {
    using namespace layout;
    if (noise.below(2) == 0) {
        int x = kPadLeft + 1 + noise.below(kPadWidth - 1);
        int y = kPadTop + 1 + noise.below(kPadHeight - 1);
        editor.press(x, y);
        for (int step = 0; step < 8; ++step) {
            x += noise.below(21) - 10;
            y += noise.below(21) - 10;
            editor.move(x, y);
        }
        editor.release(x, y);
    } else {
        const Knob &knob = kKnobs[static_cast<std::size_t>(noise.below(static_cast<int>(kKnobs.size())))];
        int y = kKnobTop + kKnobSize / 2;
        editor.press(knob.left + kKnobSize / 2, y);
        for (int step = 0; step < 8; ++step) {
            y += noise.below(2) != 0 ? 3 : -3;
            editor.move(knob.left + kKnobSize / 2, y);
        }
        editor.release(knob.left + kKnobSize / 2, y);
    }
    editor.idle();
    if (result.gestures % 4 == 0) SendMessageA(editor.editorWindow(), WM_PAINT, 0, 0);

    char text[vst2::kParameterTextLength + 1];
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        (void)editor.parameter(index);
        for (std::int32_t opcode : {vst2::effGetParamDisplay, vst2::effGetParamName, vst2::effGetParamLabel}) {
            std::memset(text, '#', sizeof text);
            editor.dispatch(opcode, index, 0, text);
            if (std::memchr(text, '\0', sizeof text) == nullptr) ++result.unterminatedTexts;
        }
    }
    ++result.gestures;
}

TEST(ThreadStress, AudioAndEditorThreadsShareOnlyAtomics) {
    EditorHarness editor;
    vst2::AEffect *effect = editor.record();
    ASSERT_NE(effect, nullptr);
    editor.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    editor.dispatch(vst2::effSetBlockSize, 0, kBlock);
    editor.dispatch(vst2::effMainsChanged, 0, 1);
    ASSERT_EQ(editor.open(), 1);

    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    AudioThreadResult audio;
    std::thread audioThread(playAudio, effect, std::cref(stop), std::ref(started), std::ref(audio));
    // The editor starts once audio is running, and audio runs until the editor has finished.
    while (!started.load(std::memory_order_relaxed)) std::this_thread::yield();

    Noise noise(12345u);
    EditorThreadResult ui;
    const auto end = std::chrono::steady_clock::now() + kDuration;
    while (std::chrono::steady_clock::now() < end) {
        playEditor(editor, noise, ui);
        // The recorder keeps every automation report; a long run need not keep them all.
        if (ui.gestures % 64 == 0) CallRecorder::instance().reset();
    }
    stop.store(true, std::memory_order_relaxed);
    audioThread.join();

    editor.close();
    editor.dispatch(vst2::effMainsChanged, 0, 0);

    RecordProperty("audio_blocks", static_cast<int>(audio.blocks));
    RecordProperty("editor_gestures", static_cast<int>(ui.gestures));
    // The two threads overlapped throughout; under the sanitizer each does less in the time.
    EXPECT_GT(audio.blocks, 1);
    EXPECT_GT(ui.gestures, 1);
    EXPECT_EQ(audio.nonFiniteSamples, 0);
    EXPECT_EQ(ui.unterminatedTexts, 0);
}

}  // namespace
}  // namespace quorvane::testing
