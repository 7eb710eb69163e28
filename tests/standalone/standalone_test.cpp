// The standalone as a user runs it: started on a virtual display against a real JACK server,
// played through its MIDI input and through its window with XTEST, heard through a JACK client
// of ours, and ended by a signal or its window's close button.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "core/parameter_table.h"
#include "core/presets.h"
#include "standalone/settings.h"
#include "tests/standalone/live_rig.h"

namespace quorvane::standalone::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kServerRate = 48000;
constexpr int kServerBlock = 256;

// The pitch the voice settles at for a pitch target, whatever the rate: 440 Hz for note 69. A
// plug-in left at its default rate of 44.1 kHz would sound 48/44.1 lower on this server.
double settledPitch(double target) {
    return 440.0 * std::pow(2.0, 8.0 * target - 4.0);
}

std::string readFile(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int lineCount(const std::string &text) {
    int lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

class Standalone : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display_ = new VirtualDisplay();
        server_ = new JackServer(kServerRate, kServerBlock);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete display_;
    }

    void SetUp() override {
        ASSERT_TRUE(display_->ready()) << "Xvfb did not start";
        ASSERT_TRUE(server_->ready()) << "jackd did not start";
        config_ =
            std::filesystem::temp_directory_path() / ("quorvane-standalone-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(config_);
        std::filesystem::create_directories(config_);
        probe_ = std::make_unique<JackProbe>(server_->name());
        ASSERT_TRUE(probe_->ready());
        input_ = std::make_unique<DisplayInput>(display_->name());
        ASSERT_TRUE(input_->ready());
    }

    void TearDown() override {
        standalone_.reset();
        probe_.reset();
        std::filesystem::remove_all(config_);
    }

    std::map<std::string, std::string> environment() const {
        return {{"DISPLAY", display_->name()},
                {"JACK_DEFAULT_SERVER", server_->name()},
                {"XDG_CONFIG_HOME", config_.string()}};
    }
    std::filesystem::path settingsFile() const { return config_ / "quorvane" / "settings"; }

    // Starts it as a user does, and waits until its window shows and its ports exist; then our
    // client listens to its outputs and plays into its input.
    void start(std::vector<std::string> arguments = {}, const std::string &title = "Quorvane") {
        arguments.insert(arguments.begin(), QUORVANE_STANDALONE);
        standalone_ = std::make_unique<ChildProcess>(arguments, environment(), (config_ / "output.txt").string());
        window_ = input_->findWindow(title, 20s);
        ASSERT_NE(window_, 0u) << standalone_->output();
        ASSERT_TRUE(probe_->waitForPort("Quorvane:out_left", 20s)) << standalone_->output();
        ASSERT_TRUE(probe_->connect("Quorvane:out_left", "in_left"));
        ASSERT_TRUE(probe_->connect("Quorvane:out_right", "in_right"));
        ASSERT_TRUE(probe_->connect("midi_out", "Quorvane:midi_in"));
    }

    // Ends it with SIGTERM; returns its exit code.
    int stop() {
        standalone_->signal(SIGTERM);
        const auto code = standalone_->wait(10s);
        EXPECT_TRUE(code.has_value()) << "still running 10 s after SIGTERM";
        // The next start must not meet this client's ports.
        EXPECT_TRUE(probe_->waitForPortGone("Quorvane:out_left", 5s));
        return code.value_or(-1000);
    }

    // The editor draws through the window layer's X11 display; without it there is no pad to press.
    bool editorShown() { return input_->hasChild(window_); }

    // Records `seconds` and answers the last `tail` seconds of the left channel.
    std::vector<float> listen(double seconds, double tail) {
        const auto frames = static_cast<std::uint64_t>(seconds * probe_->sampleRate());
        EXPECT_TRUE(probe_->waitFrames(frames));
        const std::uint64_t end = probe_->recorded();
        const std::uint64_t begin = end - static_cast<std::uint64_t>(tail * probe_->sampleRate());
        // The channels are not compared: a cycle the loaded server cuts short may carry one
        // channel of the block and not yet the other.
        return probe_->channel(0, begin, end);
    }

    ParameterValues savedSettings() {
        ParameterValues values{};
        EXPECT_TRUE(parseSettings(readFile(settingsFile()), values)) << readFile(settingsFile());
        return values;
    }

    void writeSettings(const ParameterValues &values) {
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << formatSettings(values);
    }

    // Its window shown, and playing, that is connected to the server's playback ports. libjack
    // serves one server a process, so a server other than the suite's is asked by a client of its own.
    void waitUntilPlaying(const JackServer &server, ChildProcess &standalone) {
        ASSERT_NE(input_->findWindow("Quorvane", 20s), 0u) << standalone.output();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (runToEnd({"/usr/bin/jack_lsp", "-c"}, {{"JACK_DEFAULT_SERVER", server.name()}})
                   .output.find("Quorvane:out_left\n   system:playback_1") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << standalone.output();
            std::this_thread::sleep_for(50ms);
        }
    }

    static VirtualDisplay *display_;
    static JackServer *server_;
    std::filesystem::path config_;
    std::unique_ptr<JackProbe> probe_;
    std::unique_ptr<DisplayInput> input_;
    std::unique_ptr<ChildProcess> standalone_;
    unsigned long window_ = 0;
};

VirtualDisplay *Standalone::display_ = nullptr;
JackServer *Standalone::server_ = nullptr;

TEST_F(Standalone, ConnectsToTheFirstTwoPlaybackPortsUnlessToldNot) {
    using Names = std::vector<std::string>;
    const auto expectConnections = [&](const std::string &port, const Names &expected) {
        EXPECT_EQ(probe_->connections(port, expected, 5s), expected) << port;
    };
    start();
    expectConnections("Quorvane:out_left", {"QuorvaneProbe:in_left", "system:playback_1"});
    expectConnections("Quorvane:out_right", {"QuorvaneProbe:in_right", "system:playback_2"});
    EXPECT_EQ(stop(), 0);

    start({"--no-connect"});
    expectConnections("Quorvane:out_left", {"QuorvaneProbe:in_left"});
    EXPECT_EQ(stop(), 0);

    start({"--no-connect", "--device", "QuorvaneProbe"});
    expectConnections("Quorvane:out_left", {"QuorvaneProbe:in_left"});
    expectConnections("Quorvane:out_right", {"QuorvaneProbe:in_right"});
    EXPECT_EQ(stop(), 0);
}

TEST_F(Standalone, Note69SettlesAtItsPitchAtTheServersRate) {
    start();
    probe_->send({0x90, 69, 127});
    const std::vector<float> settled = listen(1.5, 0.5);
    // A semitone is 6 %, the plug-in left at 44.1 kHz would be 8 % off: 0.3 % tells them apart.
    EXPECT_NEAR(zeroCrossingFrequency(settled, kServerRate), settledPitch((69 - 21) / 96.0), 1.3);
    EXPECT_NEAR(peak(settled), 0.35f, 0.01f);
    probe_->send({0x80, 69, 0});
    EXPECT_EQ(stop(), 0);
}

TEST_F(Standalone, PadPressMovesPitchAndLevelToThePointAndReleaseLetsItDecay) {
    start();
    if (!editorShown()) GTEST_SKIP() << "the editor draws nothing on this build's display";
    // Loudness from x, pitch from y: x = 12 + 274 a, y = 11 + 300 f.
    const int x = 176;
    const int y = 86;
    input_->press(window_, x, y);
    const std::vector<float> held = listen(1.5, 0.5);
    EXPECT_NEAR(zeroCrossingFrequency(held, kServerRate), settledPitch((y - 11) / 300.0), 0.5);
    EXPECT_NEAR(peak(held), 0.35 * (x - 12) / 274.0, 0.01);
    input_->release();
    EXPECT_LT(peak(listen(1.0, 0.3)), 0.005f);
    EXPECT_EQ(stop(), 0);
}

TEST_F(Standalone, KnobDragChangesTheSoundAndIsKeptAcrossARestart) {
    start();
    if (!editorShown()) GTEST_SKIP() << "the editor draws nothing on this build's display";
    // The loudness-decay knob dragged down to 0: a released note no longer fades.
    input_->press(window_, 172, 368);
    for (int step = 1; step <= 16; ++step) {
        input_->move(window_, 172, 368 + 2 * step);
        std::this_thread::sleep_for(20ms);
    }
    input_->release();
    auto playAndRelease = [this] {
        probe_->send({0x90, 69, 127});
        listen(0.5, 0.1);
        probe_->send({0x80, 69, 0});
        return peak(listen(1.0, 0.3));
    };
    EXPECT_GT(playAndRelease(), 0.34f);
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(savedSettings()[kAmpDcy], 0.0f);

    start();
    EXPECT_GT(playAndRelease(), 0.34f);
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(savedSettings()[kAmpDcy], 0.0f);
}

TEST_F(Standalone, SettingsAreRestoredAndSigtermEndsItPromptlyKeepingThem) {
    // A decay of 0 holds a released note: the restored value is heard, not just stored.
    ParameterValues values{0.5f, 0.25f, 0.75f, 0.0f, 0.0f, 0.125f, 0.5f};
    writeSettings(values);
    start();
    probe_->send({0x90, 69, 127});
    listen(0.5, 0.1);
    probe_->send({0x80, 69, 0});
    EXPECT_GT(peak(listen(1.0, 0.3)), 0.34f);

    const auto asked = std::chrono::steady_clock::now();
    standalone_->signal(SIGTERM);
    const auto code = standalone_->wait(10s);
    const auto took = std::chrono::steady_clock::now() - asked;
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    // Its own work on SIGTERM is well under a second; the margin is for a loaded machine.
    EXPECT_LT(took, 3s);
    EXPECT_TRUE(probe_->waitForPortGone("Quorvane:out_left", 2s)) << "the client is still there";
    const ParameterValues saved = savedSettings();
    // The pitch target is the note's; the knobs are as they were loaded.
    for (const ParameterIndex knob : {kFrqOSht, kFrqRate, kAmpDcy, kAmpOSht, kAmpRate}) {
        EXPECT_EQ(saved[knob], values[knob]) << kParameters[knob].name;
    }
    EXPECT_EQ(saved[kFrqTarg], static_cast<float>((69 - 21) / 96.0));
    EXPECT_EQ(standalone_->output(), "");
}

// A preset named at the start sets the knobs over the saved ones and names the window; Page Down
// steps to the next preset, and the knobs last chosen are kept.
TEST_F(Standalone, StartsFromAPresetStepsToTheNextByKeyAndKeepsItsKnobs) {
    writeSettings({0.5f, 0.25f, 0.75f, 0.5f, 0.5f, 0.125f, 0.5f});
    start({"--preset", "endless drone"}, "Quorvane: Endless drone");
    // The drone's loudness target does not decay: a released note sounds on.
    probe_->send({0x90, 69, 127});
    listen(0.5, 0.1);
    probe_->send({0x80, 69, 0});
    EXPECT_GT(peak(listen(1.0, 0.3)), 0.34f);

    input_->key(window_, "Next");
    EXPECT_NE(input_->findWindow("Quorvane: Lazy portamento", 10s), 0u) << standalone_->output();
    EXPECT_EQ(stop(), 0);
    const ParameterValues saved = savedSettings();
    const Preset &lazy = *findPreset("lazy-portamento");
    for (std::size_t i = 0; i < kPresetKnobs.size(); ++i)
        EXPECT_EQ(saved[kPresetKnobs[i]], lazy.knobs[i]) << kParameters[kPresetKnobs[i]].name;
    EXPECT_EQ(standalone_->output(), "");
}

TEST_F(Standalone, ResetStartsFromTheDefaults) {
    writeSettings({0.5f, 0.25f, 0.75f, 0.0f, 0.0f, 0.125f, 0.5f});
    start({"--reset"});
    probe_->send({0x90, 69, 127});
    listen(0.5, 0.1);
    probe_->send({0x80, 69, 0});
    EXPECT_LT(peak(listen(1.0, 0.3)), 0.005f);
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(savedSettings()[kAmpDcy], 0.5f);
}

TEST_F(Standalone, DamagedOrForeignSettingsAreIgnoredWithOneWarning) {
    const std::string damaged[] = {
        std::string("\x89PNG\r\n\x1a\n\0\0garbage", 18),
        "quorvane settings 2\nFrqTarg 0.5\n",
        formatSettings({0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f}).substr(0, 60),
    };
    int set = 0;
    for (const std::string &contents : damaged) {
        SCOPED_TRACE(contents);
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile(), std::ios::binary) << contents;
        start();
        // The defaults: a released note fades.
        probe_->send({0x90, 69, 127});
        listen(0.5, 0.1);
        probe_->send({0x80, 69, 0});
        EXPECT_LT(peak(listen(1.0, 0.3)), 0.005f);
        EXPECT_EQ(stop(), 0);
        const std::string output = standalone_->output();
        EXPECT_EQ(lineCount(output), 1) << output;
        EXPECT_EQ(output.rfind("quorvane: ignoring ", 0), 0u) << output;
        // Set aside under a name nothing had, and said so; good settings take its place.
        const std::string aside =
            settingsFile().string() + ".ignored" + (set == 0 ? "" : "-" + std::to_string(set + 1));
        EXPECT_NE(output.find("; set aside as " + aside + ", starting from the defaults"), std::string::npos) << output;
        EXPECT_EQ(readFile(aside), contents);
        EXPECT_EQ(savedSettings()[kAmpDcy], 0.5f);
        ++set;
    }
}

// A dotfile link gone wrong, to a FIFO or a folder outside the settings folder: the link is set
// aside, what it names stays as it was, and the settings are kept in a file of their own.
TEST_F(Standalone, ASettingsLinkToNoRegularFileIsSetAsideLeavingItsTargetAlone) {
    const std::filesystem::path fifo = config_ / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path folder = config_ / "folder";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(settingsFile().parent_path());
    for (const std::filesystem::path &target : {fifo, folder}) {
        SCOPED_TRACE(target);
        std::filesystem::remove(settingsFile());
        std::filesystem::remove(settingsFile().string() + ".ignored");
        std::filesystem::create_symlink(target, settingsFile());
        start();
        EXPECT_EQ(stop(), 0);
        const std::string output = standalone_->output();
        EXPECT_EQ(lineCount(output), 1) << output;
        EXPECT_NE(output.find("; set aside as " + settingsFile().string() + ".ignored, starting from the defaults"),
                  std::string::npos)
            << output;
        EXPECT_EQ(std::filesystem::read_symlink(settingsFile().string() + ".ignored"), target);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(settingsFile())));
        EXPECT_EQ(savedSettings()[kAmpDcy], 0.5f);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config_), {}), 4) << "pipe, folder, quorvane, output";
}

TEST_F(Standalone, ClosingTheWindowEndsItKeepingTheSettings) {
    start();
    input_->requestClose(window_);
    const auto code = standalone_->wait(10s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(savedSettings()[kFrqRate], 0.5f);
}

// Its own option draws the editor at 2x on any desktop (the desktop's own scale is read by the
// parts' tests); the window takes the 2x editor's size.
TEST_F(Standalone, ScaleTwoDrawsTheEditorAtTwiceTheSize) {
    start({"--scale", "2"});
    EXPECT_EQ(input_->size(window_), std::make_pair(594, 788));
    EXPECT_EQ(stop(), 0);
}

TEST_F(Standalone, FailuresAreOneLineAndAnErrorExit) {
    const std::string noServer = "quorvane-test-no-server-" + std::to_string(getpid());
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string message;
    } cases[] = {
        {{"--audio-api", "jack"}, {{"JACK_DEFAULT_SERVER", noServer}}, "quorvane: no JACK server is running"},
        {{}, {{"JACK_DEFAULT_SERVER", noServer}}, "quorvane: no audio output"},
        {{"--audio-api", "alsa"}, {}, "quorvane: no audio device on ALSA"},
        {{}, {{"DISPLAY", ""}}, "quorvane: no display"},
        {{}, {{"DISPLAY", ":65001"}}, "quorvane: cannot open display :65001"},
        {{"--device", "nowhere"}, {}, "quorvane: no JACK client or port named 'nowhere'"},
        {{"--midi-in", "nothing"}, {}, "quorvane: no JACK MIDI port or client named 'nothing'"},
        {{"--rate", "44100"}, {}, "quorvane: the JACK server runs at 48000 Hz"},
        {{"--audio-api", "oss"}, {}, "quorvane: --audio-api must be"},
        {{"--scale", "1.5"}, {}, "quorvane: --scale must be 1 or 2, not '1.5'"},
        {{"--preset", "Loud"}, {}, "quorvane: --preset must be one of 'Initial', 'Slow swell', "},
    };
    for (const Case &test : cases) {
        std::vector<std::string> arguments = test.arguments;
        arguments.insert(arguments.begin(), QUORVANE_STANDALONE);
        std::map<std::string, std::string> environment = this->environment();
        for (const auto &[name, value] : test.environment) environment[name] = value;
        const Finished finished = runToEnd(arguments, environment);
        SCOPED_TRACE(test.message);
        EXPECT_NE(finished.exitCode, 0);
        EXPECT_NE(finished.exitCode, -1000) << "did not end";
        EXPECT_EQ(lineCount(finished.output), 1) << finished.output;
        EXPECT_EQ(finished.output.rfind(test.message, 0), 0u) << finished.output;
    }
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST_F(Standalone, ListShowsTheServersPorts) {
    const Finished finished = runToEnd({QUORVANE_STANDALONE, "--list"}, environment());
    EXPECT_EQ(finished.exitCode, 0);
    EXPECT_NE(finished.output.find("JACK (server at 48000 Hz, 256 frames a block)"), std::string::npos)
        << finished.output;
    EXPECT_NE(finished.output.find("    system:playback_1\n"), std::string::npos) << finished.output;
}

TEST_F(Standalone, AServerThatGoesAwayEndsItWithOneLineKeepingTheSettings) {
    JackServer doomed(kServerRate, kServerBlock, "doomed");
    ASSERT_TRUE(doomed.ready());
    auto environment = this->environment();
    environment["JACK_DEFAULT_SERVER"] = doomed.name();
    ChildProcess standalone({QUORVANE_STANDALONE}, environment, (config_ / "doomed.txt").string());
    ASSERT_NO_FATAL_FAILURE(waitUntilPlaying(doomed, standalone));
    doomed.stop();
    const auto code = standalone.wait(10s);
    ASSERT_TRUE(code.has_value()) << "still running after its server went away";
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(standalone.output(), "quorvane: the JACK server stopped\n");
    EXPECT_EQ(savedSettings()[kFrqRate], 0.5f);
}

// A frozen server (stopped, or stalled with its machine) never answers a client that asks to be
// let go: Ctrl-C and SIGTERM still end it at once, with the settings kept first.
TEST_F(Standalone, ASignalEndsItPromptlyWhileItsServerIsFrozen) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        JackServer frozen(kServerRate, kServerBlock, "frozen");
        ASSERT_TRUE(frozen.ready());
        auto environment = this->environment();
        environment["JACK_DEFAULT_SERVER"] = frozen.name();
        std::filesystem::remove(settingsFile());
        ChildProcess standalone({QUORVANE_STANDALONE}, environment, (config_ / "frozen.txt").string());
        ASSERT_NO_FATAL_FAILURE(waitUntilPlaying(frozen, standalone));
        frozen.freeze();
        standalone.signal(signal);
        const auto code = standalone.wait(5s);
        // Running again, the server drops the client that went meanwhile; then it can end as usual,
        // signing off from libjack's registry of servers.
        frozen.thaw();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline &&
               runToEnd({"/usr/bin/jack_lsp"}, {{"JACK_DEFAULT_SERVER", frozen.name()}}).output.find("Quorvane:") !=
                   std::string::npos)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(code.has_value()) << "still waiting for its frozen server";
        EXPECT_EQ(*code, 1);
        EXPECT_EQ(standalone.output(), "quorvane: the audio server does not answer; leaving without it\n");
        EXPECT_EQ(savedSettings()[kFrqRate], 0.5f);
    }
}

}  // namespace
}  // namespace quorvane::standalone::testing
