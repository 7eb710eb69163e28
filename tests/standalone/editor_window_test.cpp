// quorvane-host --editor-png: a plug-in's editor in the host's own top-level window on a virtual
// display, written to a PNG. With a third-party plug-in whose editor draws under Xvfb, and with
// Quorvane's, whose picture the Windows build's test compares with its own.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "hosting/vst2/vst2_module.h"
#include "tests/editor/editor_scene.h"
#include "tests/host/midi_fixture.h"
#include "tests/standalone/live_rig.h"

namespace quorvane::standalone::testing {
namespace {

namespace scene = quorvane::testing::editor_scene;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Reads an 8-bit RGB PNG as quorvane-host writes it.
bool readPng(const std::string &path, Picture &picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return false;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<std::uint32_t>(bytes[3 * i]) << 16 |
                            static_cast<std::uint32_t>(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    }
    return true;
}

std::filesystem::path buildFolder() {
    return std::filesystem::path(hosting::vst2::moduleNextToExecutable("Quorvane")).parent_path();
}

// The scene's rate, block, tail and settings as the command's options. Settings go by index, which
// every format shares; the names differ (VST 2 "FrqRate", CLAP "Pitch rate").
std::vector<std::string> sceneOptions() {
    std::vector<std::string> options{"--rate",  std::to_string(scene::kSampleRate),
                                     "--block", std::to_string(scene::kBlockSize),
                                     "--tail",  std::to_string(scene::kTailSeconds)};
    for (const scene::Setting &setting : scene::kSettings) {
        options.push_back("--param");
        options.push_back(std::to_string(static_cast<int>(setting.index)) + "=" + std::to_string(setting.value));
    }
    return options;
}

class EditorPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.ready());
        folder_ = std::filesystem::temp_directory_path() / ("quorvane-editor-png-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        midi_ = (folder_ / "scene.mid").string();
        std::vector<host::testing::FixtureEvent> track;
        for (const scene::Note &note : scene::kNotes) {
            track.push_back({note.pulses, {note.bytes[0], note.bytes[1], note.bytes[2]}});
        }
        host::testing::writeMidiFile(midi_, scene::kPulsesPerQuarter, {track}, scene::kEndPulses);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    Finished host(const std::string &plugin, const std::string &png, std::vector<std::string> extra = {},
                  const std::string &display = "") {
        std::vector<std::string> arguments{QUORVANE_HOST, plugin,         midi_, (folder_ / "out.wav").string(),
                                           "--quiet",     "--editor-png", png};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runToEnd(arguments, {{"DISPLAY", display.empty() ? display_.name() : display}},
                        std::chrono::seconds(60));
    }

    VirtualDisplay display_;
    std::filesystem::path folder_;
    std::string midi_;
};

TEST_F(EditorPicture, AnyLinuxPluginsX11EditorIsPictured) {
    const std::string plugin = "/usr/lib/vst/Nekobi-vst.so";
    if (!std::filesystem::exists(plugin)) GTEST_SKIP() << plugin << " is not installed";
    const std::string png = (folder_ / "nekobi.png").string();
    const Finished finished = host(plugin, png);
    ASSERT_EQ(finished.exitCode, 0) << finished.output;
    Picture picture;
    ASSERT_TRUE(readPng(png, picture));
    // The size the editor gives, and a drawing in it rather than the bare window.
    EXPECT_EQ(picture.width, 636);
    EXPECT_EQ(picture.height, 108);
    EXPECT_GT(std::set<std::uint32_t>(picture.pixels.begin(), picture.pixels.end()).size(), 100u);
}

// Whatever keeps the picture from being made is found before the render: one line, an error,
// and neither the audio file nor the picture.
TEST_F(EditorPicture, WhatWouldKeepThePictureFromBeingMadeIsFoundBeforeTheRender) {
    const std::string png = (folder_ / "none.png").string();
    const std::string quorvane = (buildFolder() / "Quorvane.so").string();
    const std::string recorder = (buildFolder() / "event_recorder_fixture.so").string();
    struct Case {
        std::string plugin;
        std::string png;
        std::string display;
        std::string message;
    } cases[] = {
        {recorder, png, "", "quorvane-host: the plug-in has no editor\n"},
        {quorvane, png, ":65002", "quorvane-host: cannot open display :65002\n"},
        {quorvane, folder_.string(), "", "quorvane-host: cannot write " + folder_.string() + ": it is a directory\n"},
        {quorvane, (folder_ / "absent" / "x.png").string(), "",
         "quorvane-host: cannot write " + (folder_ / "absent" / "x.png").string() + ": no folder " +
             (folder_ / "absent").string() + "\n"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.message);
        const Finished finished = host(test.plugin, test.png, {}, test.display);
        EXPECT_EQ(finished.exitCode, 1);
        EXPECT_EQ(finished.output, test.message);
        EXPECT_FALSE(std::filesystem::exists(png));
        EXPECT_FALSE(std::filesystem::exists(folder_ / "out.wav")) << "rendered before the refusal";
    }
}

// Leaves the Linux build's picture of the scene next to the module, as a PNG and as a plain dump
// for the Windows build's test, which compares its own window with it pixel for pixel.
TEST_F(EditorPicture, QuorvanesEditorInTheSceneIsPicturedForTheWindowsBuildToMatch) {
    const std::string png = (buildFolder() / scene::kLinuxPicture).string();
    const std::string dump = (buildFolder() / scene::kLinuxPictureDump).string();
    std::filesystem::remove(png);
    std::filesystem::remove(dump);
    const Finished finished = host((buildFolder() / "Quorvane.so").string(), png, sceneOptions());
    if (finished.output.find("drew nothing") != std::string::npos) {
        GTEST_SKIP() << "Quorvane's editor draws nothing on this build's display";
    }
    ASSERT_EQ(finished.exitCode, 0) << finished.output;
    Picture picture;
    ASSERT_TRUE(readPng(png, picture));
    EXPECT_EQ(picture.width, 297);
    EXPECT_EQ(picture.height, 394);
    std::ofstream out(dump, std::ios::binary);
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(picture.width),
                                   static_cast<std::uint32_t>(picture.height)};
    out.write(reinterpret_cast<const char *>(size), sizeof size);
    out.write(reinterpret_cast<const char *>(picture.pixels.data()),
              static_cast<std::streamsize>(picture.pixels.size() * sizeof(std::uint32_t)));
    ASSERT_TRUE(out.good());
}

// The CLAP build's editor, after the same scene, shows the same pixels as the VST 2 build's.
TEST_F(EditorPicture, TheClapEditorInTheSceneIsTheVst2EditorsPicture) {
    Picture pictures[2];
    const char *modules[2] = {"Quorvane.so", "Quorvane.clap"};
    for (int i = 0; i < 2; ++i) {
        const std::string png = (folder_ / (std::string(modules[i]) + ".png")).string();
        const Finished finished = host((buildFolder() / modules[i]).string(), png, sceneOptions());
        if (finished.output.find("drew nothing") != std::string::npos) {
            GTEST_SKIP() << "Quorvane's editor draws nothing on this build's display";
        }
        ASSERT_EQ(finished.exitCode, 0) << modules[i] << ": " << finished.output;
        ASSERT_TRUE(readPng(png, pictures[i])) << modules[i];
    }
    EXPECT_EQ(pictures[1].width, 297);
    EXPECT_EQ(pictures[1].height, 394);
    EXPECT_TRUE(pictures[0].pixels == pictures[1].pixels) << "the two editors' pixels differ";
}

}  // namespace
}  // namespace quorvane::standalone::testing
