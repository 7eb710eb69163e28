/*
 * Tests that a WAV file appears under its target name only when it is committed, complete and with
 * its samples unchanged, and that dropping it without a commit leaves the directory as it was. The
 * tests work in temporary directories, whose listing shows any leftover file.
 */
#include "host/wav_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/host/host_process.h"

namespace quorvane::host {
namespace {

using testing::TemporaryDirectory;

TEST(WavFile, WritesInterleavedFloatFramesOnCommit) {
    TemporaryDirectory directory;
    const std::string target = directory.file("out.wav");
    std::string error;
    auto file = WavFile::create(target, 22050, 2, error);
    ASSERT_NE(file, nullptr) << error;
    const float left[] = {0.25f, -0.5f, 1.5f};
    // 1.5 lies beyond full scale and 3.0e-39 is a subnormal float; both must come back exactly,
    // neither clipped nor flushed to zero.
    const float right[] = {-1.0f, 0.125f, 3.0e-39f};
    const float *channels[] = {left, right};
    ASSERT_TRUE(file->write(channels, 3, error)) << error;
    // A second write appends, here the first frame again, so each channel ends with four samples.
    ASSERT_TRUE(file->write(channels, 1, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(target)) << "the target appears only once complete";
    ASSERT_TRUE(file->commit(error)) << error;

    testing::WavContents wav;
    ASSERT_TRUE(testing::readWav(target, wav));
    EXPECT_EQ(wav.sampleRate, 22050);
    EXPECT_EQ(wav.samples[0], (std::vector<float>{0.25f, -0.5f, 1.5f, 0.25f}));
    EXPECT_EQ(wav.samples[1], (std::vector<float>{-1.0f, 0.125f, 3.0e-39f, -1.0f}));
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"out.wav"});

    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // file should have mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "permissions of any new file, not the temporary's";
}

TEST(WavFile, AnUncommittedFileLeavesNothingAndKeepsTheOldTarget) {
    TemporaryDirectory directory;
    const std::string target = directory.file("out.wav");
    testing::writeBytes(target, "previous render");
    {
        std::string error;
        auto file = WavFile::create(target, 44100, 1, error);
        ASSERT_NE(file, nullptr) << error;
        const float samples[] = {0.5f};
        const float *channels[] = {samples};
        ASSERT_TRUE(file->write(channels, 1, error));
    }
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(testing::readBytes(target), "previous render");
}

}  // namespace
}  // namespace quorvane::host
