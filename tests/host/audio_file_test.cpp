/*
 * Checks how rendered float samples become an audio file on disk. A path is mapped to a format,
 * AudioFile::create opens the output or returns null with a reason, write takes per-channel
 * buffers in as many calls as the caller likes, and commit makes the target appear; the tests read
 * the result back and compare it with what went in. Refused renders must leave the directory as it
 * was, and an uncommitted file must leave the old target in place. The float WAV header functions
 * are checked against the file AudioFile makes from the same samples.
 */
#include "files/audio_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>

#include "files/float_wav.h"
#include "tests/host/host_process.h"

namespace quorvane::host {
namespace {

using testing::TemporaryDirectory;

// Defined before kLeft, which copies it: within one source file, globals that need run-time
// initialisation are set up in the order of their definitions.
const float kNan = std::nanf("");
// Two writes of frames that every format must carry: full scale, beyond it, a subnormal, NaN.
const float kLeft[] = {0.25f, -0.5f, 1.5f, kNan};
// The -1.0 lands exactly on the lowest 24-bit code, -8388608, while -1.25 lies beyond it.
const float kRight[] = {-1.0f, 0.1f, 3.0e-39f, -1.25f};

// What 24 bits keep of a sample: the nearest code, clipped to full scale; NaN becomes silence.
float through24Bits(float sample) {
    // Tested first because a NaN would come out of both nearbyint and clamp as a NaN.
    if (std::isnan(sample)) return 0.0f;
    // 0.1 scales to about 838860.8 and becomes code 838861. 1.5 scales to 12582912 and stops at
    // 8388607, one step below full scale, because signed 24-bit codes reach one further down than
    // up; 3.0e-39 rounds to 0.
    const double code = std::clamp(std::nearbyint(static_cast<double>(sample) * 8388608.0), -8388608.0, 8388607.0);
    // A 24-bit code and its division by a power of two are both exact in a float, so the result
    // can be compared for equality.
    return static_cast<float>(code / 8388608.0);
}

// Two NaNs count as equal here: NaN == NaN is false, and a plain comparison would reject the
// fourth left sample even when the file kept it.
bool sameSample(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// One row of the format table. Its name serves as the file name, as the printed label and, with
// dots replaced, as part of the test's name.
struct FormatCase {
    const char *name;
    // The frames the render announces when the file is created; only four are written.
    std::int64_t announcedFrames;
    // Container and sample encoding together, so a file of the right kind with the wrong sample
    // type fails too.
    int sndfileFormat;
    // The file's first four bytes, and the eight from byte 8 where they name its form.
    std::string signature;
    std::string form;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FormatCase's namespace;
// without it a failing case is printed as raw bytes.
void PrintTo(const FormatCase &test, std::ostream *out) {
    *out << test.name;
}

class AudioFileFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AudioFileFormat, WritesEverySampleInTheFormatOfItsExtension) {
    const FormatCase &test = GetParam();
    TemporaryDirectory directory;
    const std::string target = directory.file(test.name);
    const std::optional<OutputFormat> format = outputFormatForPath(target);
    ASSERT_TRUE(format.has_value());
    std::string error;
    auto file = AudioFile::create(target, *format, 22050, 2, test.announcedFrames, error);
    ASSERT_NE(file, nullptr) << error;
    const float *channels[] = {kLeft, kRight};
    ASSERT_TRUE(file->write(channels, 3, error)) << error;
    // Moves both pointers past the three frames already written: a write starts at the front of
    // the buffers it is given, and the file keeps its own position.
    const float *last[] = {kLeft + 3, kRight + 3};
    ASSERT_TRUE(file->write(last, 1, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(target)) << "the target appears only once complete";
    ASSERT_TRUE(file->commit(error)) << error;
    EXPECT_EQ(directory.entries(), std::vector<std::string>{test.name});

    const std::string bytes = testing::readBytes(target);
    EXPECT_EQ(bytes.substr(0, 4), test.signature);
    if (!test.form.empty()) {
        EXPECT_EQ(bytes.substr(8, 8), test.form);
    }
    testing::WavContents contents;
    ASSERT_TRUE(testing::readWav(target, contents));
    EXPECT_EQ(contents.format, test.sndfileFormat);
    EXPECT_EQ(contents.sampleRate, 22050);
    // Fatal, unlike the checks of format and rate, because the loop below indexes two channels of
    // four samples.
    ASSERT_EQ(contents.channels, 2);
    ASSERT_EQ(contents.frames, 4);
    // FLAC is the one integer format in the table; the others store floats, so 1.5, the subnormal
    // and NaN have to survive.
    const bool integer = *format == OutputFormat::Flac;
    for (std::size_t i = 0; i < 4; ++i) {
        const float left = integer ? through24Bits(kLeft[i]) : kLeft[i];
        const float right = integer ? through24Bits(kRight[i]) : kRight[i];
        EXPECT_TRUE(sameSample(contents.samples[0][i], left)) << i << ": " << contents.samples[0][i];
        EXPECT_TRUE(sameSample(contents.samples[1][i], right)) << i << ": " << contents.samples[1][i];
    }
    // Only 1.5 and -1.25 lie outside the 24-bit range, which makes 2; the NaN that became silence
    // is not counted.
    EXPECT_EQ(file->clippedSamples(), integer ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Extensions, AudioFileFormat,
                         ::testing::Values(
                             // A render that fits is the plain RIFF WAV it always was: its format chunk comes first.
                             FormatCase{"out.wav", 4, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "RIFF", "WAVEfmt "},
                             FormatCase{"OUT.WAV", 4, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "RIFF", "WAVEfmt "},
                             // Announced at 8 GiB, it is begun as RF64; ending small, it stays a WAV, the room it
                             // kept for a 64-bit header filled with a JUNK chunk after its format chunk.
                             FormatCase{"long.wav", std::int64_t{1} << 30, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "RIFF",
                                        "WAVEfmt "},
                             FormatCase{"out.rf64", 4, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, "RF64", "WAVEds64"},
                             FormatCase{"out.w64", 4, SF_FORMAT_W64 | SF_FORMAT_FLOAT, "riff", ""},
                             FormatCase{"out.aiff", 4, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "FORM", "AIFCFVER"},
                             FormatCase{"out.Aif", 4, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "FORM", "AIFCFVER"},
                             FormatCase{"out.flac", 4, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "fLaC", ""}),
                         [](const ::testing::TestParamInfo<FormatCase> &info) {
                             // GoogleTest takes letters, digits and underscores in a case name, so
                             // "out.wav" becomes "out_wav". Names must also be unique, and
                             // "OUT_WAV" stays apart because the case is kept.
                             std::string name = info.param.name;
                             for (char &c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

// Frames are gathered across writes of any size and handed on in large pieces: every sample comes
// back in its place, across more than one piece, whether it went through the four-frame
// interleave or the frames left over.
TEST(AudioFile, KeepsEveryFrameInOrderAcrossWritesOfAnySize) {
    TemporaryDirectory directory;
    constexpr std::int32_t kFrames = 300000;  // more than twice what one piece holds
    std::vector<float> left(kFrames), right(kFrames);
    for (std::int32_t i = 0; i < kFrames; ++i) {
        // Each value is exact in a float (the largest magnitude, 299999.5, needs 20 bits) and
        // occurs once, with the left channel from zero up and the right below zero, so a moved,
        // repeated or swapped sample shows as a difference.
        left[static_cast<std::size_t>(i)] = static_cast<float>(i) * 0.25f;
        right[static_cast<std::size_t>(i)] = -static_cast<float>(i) - 0.5f;
    }
    // WAV stores its samples least significant byte first and AIFF most significant first, so both
    // byte orders are covered.
    for (const char *name : {"gathered.wav", "gathered.aiff"}) {
        SCOPED_TRACE(name);
        const std::string target = directory.file(name);
        std::string error;
        auto file = AudioFile::create(target, *outputFormatForPath(target), 44100, 2, kFrames, error);
        ASSERT_NE(file, nullptr) << error;
        // One pass over these sizes makes 197144 frames, so the list is begun again, and its
        // 131072 is then cut to the 36796 frames that remain. Sizes such as 7 and 509 are no
        // multiple of four and leave frames over.
        const std::int32_t sizes[] = {1, 7, 4, 509, 65536, 3, 131072, 12};
        for (std::int32_t done = 0, next = 0; done < kFrames; ++next) {
            const std::int32_t count = std::min(sizes[next % std::size(sizes)], kFrames - done);
            const float *channels[] = {left.data() + done, right.data() + done};
            ASSERT_TRUE(file->write(channels, count, error)) << error;
            done += count;
        }
        ASSERT_TRUE(file->commit(error)) << error;
        testing::WavContents contents;
        ASSERT_TRUE(testing::readWav(target, contents));
        ASSERT_EQ(contents.frames, kFrames);
        EXPECT_EQ(contents.samples[0], left);
        EXPECT_EQ(contents.samples[1], right);
    }
}

TEST(AudioFile, KnowsFormatsByTheirExtensionOnly) {
    // The last extension of the last path component decides: ".wav" alone is a name without an
    // extension, "dir.wav/out" has it on the folder, and the trailing space in "out.wav " makes a
    // different one.
    for (const char *name : {"out.mp3", "out", "out.wav.tmp", ".wav", "dir.wav/out", "out.wav "}) {
        EXPECT_FALSE(outputFormatForPath(name).has_value()) << name;
    }
    EXPECT_EQ(outputFormatForPath("some.dir/out.FLAC"), OutputFormat::Flac);
    EXPECT_EQ(acceptedExtensions(), ".wav, .flac, .aiff, .aif, .w64 or .rf64");
}

// Sample bytes are frames x channels x 4. An hour of stereo at 96 kHz takes 2764800000 and stays a
// WAV; at 192 kHz it takes 5529600000 and does not. The boundary rows hold 4 GiB less 1 MiB, and
// exactly 4 GiB, where the samples alone use up the limit. The 1024-channel row reaches 4 GiB plus
// 4096 bytes with few frames, and 2^50 frames need a 64-bit product.
TEST(AudioFile, WavTurnsToRf64WhenItsSizeWouldPassFourGibibytes) {
    constexpr std::int64_t kFourGiB = std::int64_t{1} << 32;
    const struct {
        std::int64_t frames;
        int channels;
        bool rf64;
    } cases[] = {
        {0, 1, false},
        {3600 * 96000, 2, false},
        {3600 * 192000, 2, true},
        {(kFourGiB - (1 << 20)) / 8, 2, false},
        {kFourGiB / 8, 2, true},
        {kFourGiB / 4, 1, true},
        {(std::int64_t{1} << 20) + 1, 1024, true},
        {std::int64_t{1} << 50, 2, true},
    };
    for (const auto &test : cases) {
        EXPECT_EQ(wavNeedsRf64(test.frames, test.channels), test.rf64) << test.frames << " x " << test.channels;
    }
}

// 2^28 stereo frames take exactly 2 GiB, which leaves no room for a header, and 2^36 is one frame
// past FLAC's limit. 768000 is a multiple of 10 but too high; 96001 is low enough but no multiple
// of 10.
TEST(AudioFile, RefusesARenderTheFormatCannotHold) {
    const struct {
        OutputFormat format;
        int sampleRate;
        int channels;
        std::int64_t frames;
        const char *reason;
    } cases[] = {
        {OutputFormat::Aiff, 44100, 2, std::int64_t{1} << 28,
         "an AIFF file holds at most 2 GiB and this render needs 2.0 GiB (.wav, .w64 and .rf64 have no such limit)"},
        {OutputFormat::Flac, 44100, 9, 10, "FLAC holds at most 8 channels, and the plug-in has 9"},
        {OutputFormat::Flac, 768000, 2, 10,
         "FLAC takes sample rates up to 65535 Hz, and above that multiples of 10 Hz up to 655350, not 768000"},
        {OutputFormat::Flac, 96001, 2, 10,
         "FLAC takes sample rates up to 65535 Hz, and above that multiples of 10 Hz up to 655350, not 96001"},
        {OutputFormat::Flac, 44100, 1, std::int64_t{1} << 36, "a FLAC file holds at most 2^36 - 1 frames"},
    };
    TemporaryDirectory directory;
    const std::string target = directory.file("out");
    for (const auto &test : cases) {
        std::string error;
        EXPECT_EQ(AudioFile::create(target, test.format, test.sampleRate, test.channels, test.frames, error), nullptr);
        EXPECT_EQ(error, "cannot write " + target + ": " + test.reason);
    }
    // The five refusals leave no file behind, not even a temporary one.
    EXPECT_EQ(directory.entries(), std::vector<std::string>{});
}

// Every rate FLAC's frame headers can name is written and reads back as it was; the others are
// refused by name before any file is made.
TEST(AudioFile, FlacTakesEveryRateItsFramesCanName) {
    // 65535 is the last rate that fits 16 bits in Hz. Beyond it rates are counted in tens: 65540
    // fits as 6554, 65536 is no multiple of 10, 655350 fits as 65535, and 655360 would need 65536.
    const struct {
        int rate;
        bool taken;
    } cases[] = {{1, true},     {65535, true},  {65536, false},  {65537, false}, {65540, true},
                 {96000, true}, {96001, false}, {655349, false}, {655350, true}, {655360, false}};
    TemporaryDirectory directory;
    for (const auto &test : cases) {
        SCOPED_TRACE(test.rate);
        EXPECT_EQ(sampleRateRefusal(OutputFormat::Flac, test.rate).empty(), test.taken);
        // WAV is asked about the same rates to show that the limit belongs to FLAC.
        EXPECT_EQ(sampleRateRefusal(OutputFormat::Wav, test.rate), "");
        const std::string target = directory.file(std::to_string(test.rate) + ".flac");
        std::string error;
        auto file = AudioFile::create(target, OutputFormat::Flac, test.rate, 2, 4, error);
        ASSERT_EQ(file != nullptr, test.taken) << error;
        // A refused rate has no file, and going on would use a null pointer.
        if (!test.taken) continue;
        const float *channels[] = {kLeft, kRight};
        ASSERT_TRUE(file->write(channels, 3, error)) << error;
        ASSERT_TRUE(file->commit(error)) << error;
        testing::WavContents contents;
        ASSERT_TRUE(testing::readWav(target, contents));
        EXPECT_EQ(contents.sampleRate, test.rate);
        // Four frames were announced and three written: the finished file counts what was written.
        EXPECT_EQ(contents.frames, 3);
    }
}

// A float WAV or RF64 file's format chunk carries cbSize, as readers expect of any format but
// integer PCM: 18 bytes, cbSize 0, IEEE float, and SoX reads it without a warning.
TEST(AudioFile, FloatWaveFilesHaveTheFormatChunkReadersExpect) {
    TemporaryDirectory directory;
    // long.wav announces 8 GiB but ends small, so the format chunk must keep its shape even when
    // the header was begun for a larger file.
    for (const auto &[name, frames, channels] :
         {std::tuple{"out.wav", std::int64_t{4}, 2}, std::tuple{"three.wav", std::int64_t{4}, 3},
          std::tuple{"out.rf64", std::int64_t{4}, 2}, std::tuple{"long.wav", std::int64_t{1} << 30, 2}}) {
        SCOPED_TRACE(name);
        const std::string target = directory.file(name);
        std::string error;
        auto file = AudioFile::create(target, *outputFormatForPath(target), 48000, channels, frames, error);
        ASSERT_NE(file, nullptr) << error;
        // Three pointers serve up to three channels. The write takes three frames of each, which
        // stops short of the NaN in kLeft, so plain equality works below.
        const float *buffers[] = {kLeft, kRight, kLeft};
        ASSERT_TRUE(file->write(buffers, 3, error)) << error;
        ASSERT_TRUE(file->commit(error)) << error;

        const std::string bytes = testing::readBytes(target);
        // The chunk is searched for because RF64 puts a ds64 chunk ahead of it. Finding it before
        // "data" shows that it belongs to the header and is no chance match among the samples.
        const std::size_t fmt = bytes.find("fmt ");
        ASSERT_NE(fmt, std::string::npos);
        ASSERT_LT(fmt, bytes.find("data"));
        const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
        // Offsets count from the chunk's name: 4 bytes of name, 4 of size, then the format tag at
        // 8, the channel count at 10 and, after sixteen bytes of fields, cbSize at 24. Numbers are
        // little-endian, so values this small show in their first byte.
        EXPECT_EQ(byte(fmt + 4), 18) << "the chunk's size";
        EXPECT_EQ(byte(fmt + 8), 3) << "IEEE float";
        EXPECT_EQ(byte(fmt + 10), channels);
        EXPECT_EQ(byte(fmt + 24) | byte(fmt + 25), 0) << "cbSize";
        testing::WavContents contents;
        ASSERT_TRUE(testing::readWav(target, contents));
        EXPECT_EQ(contents.frames, 3);
        EXPECT_EQ(contents.samples[0][1], kLeft[1]);
        EXPECT_EQ(contents.samples[1][2], kRight[2]);

        const testing::CommandResult soxi = testing::runProgram({"/usr/bin/soxi", target});
        EXPECT_EQ(soxi.exitCode, 0);
        EXPECT_EQ(soxi.standardError, "");
    }
}

// The Windows build writes its WAV files with our own header, never through libsndfile: the same
// samples make the same file, byte for byte, as libsndfile's file here, at any channel count, and
// libsndfile and SoX read it back as 32-bit float WAV.
TEST(AudioFile, OurFloatWavHeaderMakesTheFileLibsndfileWrites) {
    TemporaryDirectory directory;
    const float *buffers[] = {kLeft, kRight, kRight, kLeft, kLeft};
    // The last case has no frames, which leaves the header alone to compare.
    for (const auto &[channels, rate, frames] :
         {std::tuple{1, 44100, 4}, std::tuple{2, 48000, 3}, std::tuple{5, 768000, 4}, std::tuple{2, 1000, 0}}) {
        SCOPED_TRACE(std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz");
        const std::string reference = directory.file("libsndfile.wav");
        std::string error;
        auto file = AudioFile::create(reference, OutputFormat::Wav, rate, channels, frames, error);
        ASSERT_NE(file, nullptr) << error;
        ASSERT_TRUE(file->write(buffers, frames, error)) << error;
        ASSERT_TRUE(file->commit(error)) << error;

        const std::vector<unsigned char> header = floatWavHeader(rate, channels, frames);
        ASSERT_EQ(header.size(), floatWavHeaderSize(channels));
        std::string ours(header.begin(), header.end());
        for (int i = 0; i < frames; ++i) {
            // AudioFile takes one buffer per channel, but a WAV interleaves them: the first sample
            // of each channel, then the second. The bytes are copied as they lie in memory, which
            // matches the file on a little-endian host and keeps the exact bits of the NaN.
            for (int channel = 0; channel < channels; ++channel)
                ours.append(reinterpret_cast<const char *>(&buffers[channel][i]), sizeof(float));
        }
        const std::string written = directory.file("ours.wav");
        testing::writeBytes(written, ours);
        EXPECT_EQ(ours, testing::readBytes(reference));

        SF_INFO info{};
        SNDFILE *read = sf_open(written.c_str(), SFM_READ, &info);
        // Given a null handle, sf_strerror reports why the last open failed.
        ASSERT_NE(read, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ(info.channels, channels);
        EXPECT_EQ(info.samplerate, rate);
        EXPECT_EQ(info.frames, frames);
        sf_close(read);
        const testing::CommandResult soxi = testing::runProgram({"/usr/bin/soxi", written});
        EXPECT_EQ(soxi.exitCode, 0);
        EXPECT_EQ(soxi.standardError, "");
    }
}

// The Windows writer refuses what a RIFF header cannot count, and only that.
TEST(AudioFile, OurFloatWavStopsAtWhatARiffHeaderCounts) {
    // 4 GiB less the 8 bytes of "RIFF" and its size: 112 bytes of header and 8 a stereo frame.
    const std::int64_t largest = (std::int64_t{0xFFFFFFFF} + 8 - 112) / 8;
    // The division gives 536870898 frames. Their 4294967184 bytes and the 104 header bytes after
    // the size field make 4294967288, which fits 32 bits; one more frame makes 4294967296, which
    // does not.
    EXPECT_TRUE(floatWavFits(largest, 2));
    EXPECT_FALSE(floatWavFits(largest + 1, 2));
    // A file without frames is valid, while a negative count is refused.
    EXPECT_TRUE(floatWavFits(0, 1));
    EXPECT_FALSE(floatWavFits(-1, 1));
    const std::vector<unsigned char> header = floatWavHeader(44100, 2, largest);
    // 4294967288 is 0xFFFFFFF8, stored least significant byte first right after "RIFF".
    EXPECT_EQ(std::string(header.begin() + 4, header.begin() + 8), std::string("\xF8\xFF\xFF\xFF", 4))
        << "the RIFF size, 4 GiB less a part of a frame";
}

// Leaves a socket file at path: bind creates the entry, which outlives the descriptor closed at
// the end. The return type has to be void because a failed ASSERT returns from this function, and
// that does not by itself end the calling test.
void makeSocket(const std::string &path) {
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that the terminating zero copied below fits too.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    close(server);
}

// Gives the type of the name itself: lstat does not follow links, so a symbolic link shows as a
// link wherever it points. 0 means that lstat failed, as it does for a missing name.
mode_t kindOf(const std::string &path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// A name that stands for something other than a regular file is refused and left as it is,
// with nothing new beside it.
TEST(AudioFile, RefusesToReplaceAnythingButARegularFile) {
    const struct {
        const char *name;
        std::function<void(const std::string &)> make;
        const char *reason;
    } cases[] = {
        {"folder.wav", [](const std::string &path) { std::filesystem::create_directory(path); }, "is a directory"},
        {"pipe.wav", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }, "is a FIFO"},
        {"socket.wav", makeSocket, "is a socket"},
        {"null.wav", [](const std::string &path) { std::filesystem::create_symlink("/dev/null", path); },
         "is a character device"},
        {"dangling.wav", [](const std::string &path) { std::filesystem::create_symlink("absent.wav", path); },
         "is a symbolic link to nothing"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        TemporaryDirectory directory;
        const std::string target = directory.file(test.name);
        test.make(target);
        // Compared again after the call: the same kind, and a single entry in the directory, show
        // that the obstacle was neither replaced nor removed.
        const mode_t kind = kindOf(target);
        std::string error;
        EXPECT_EQ(AudioFile::create(target, OutputFormat::Wav, 44100, 2, 100, error), nullptr);
        // For null.wav the reason describes the device behind the link, whereas kindOf looks at
        // the link.
        EXPECT_EQ(error, "cannot write " + target + ": " + test.reason);
        EXPECT_EQ(kindOf(target), kind);
        EXPECT_EQ(directory.entries(), std::vector<std::string>{test.name});
    }
    std::string error;
    EXPECT_EQ(AudioFile::create("/dev/null", OutputFormat::Wav, 44100, 2, 100, error), nullptr);
    EXPECT_EQ(error, "cannot write /dev/null: is a character device");
    EXPECT_EQ(kindOf("/dev/null"), S_IFCHR);
}

// Makes a stereo WAV of three frames. The && chain stops at the first failure, so a null file is
// not dereferenced and nothing is committed after a failed write.
bool render(const std::string &target, std::string &error) {
    auto file = AudioFile::create(target, OutputFormat::Wav, 44100, 2, 4, error);
    const float *channels[] = {kLeft, kRight};
    return file != nullptr && file->write(channels, 3, error) && file->commit(error);
}

// Follows links, unlike kindOf, and keeps the set-ID and sticky bits with the nine permission
// bits; 0 if stat fails.
mode_t permissionsOf(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(AudioFile, ANewFileHasTheUsualPermissionsAndAReplacedOneKeepsItsOwn) {
    TemporaryDirectory directory;
    const std::string fresh = directory.file("fresh.wav");
    std::string error;
    ASSERT_TRUE(render(fresh, error)) << error;
    // umask returns the old mask but has to set a new one, so it is put back at once. With a mask
    // of 022 the new file must come out as 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(permissionsOf(fresh), 0666 & ~mask);

    const std::string kept = directory.file("kept.wav");
    testing::writeBytes(kept, "previous render");
    // 0640 differs from the 0644 that a mask of 022 would give a new file, so fresh permissions on
    // the replacement would be noticed.
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    ASSERT_TRUE(render(kept, error)) << error;
    EXPECT_EQ(permissionsOf(kept), 0640);
    EXPECT_EQ(testing::readBytes(kept).substr(0, 4), "RIFF");
}

// The render goes where a program writing through the link would put it: the link stays.
TEST(AudioFile, FollowsASymbolicLinkToTheFileItNames) {
    TemporaryDirectory directory;
    const std::filesystem::path renders = directory.path() / "renders";
    std::filesystem::create_directory(renders);
    testing::writeBytes((renders / "take.wav").string(), "previous render");
    const std::string link = directory.file("latest.wav");
    // The link's target is relative and resolves from the folder that holds the link, not from the
    // working directory.
    std::filesystem::create_symlink("renders/take.wav", link);

    std::string error;
    ASSERT_TRUE(render(link, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    testing::WavContents contents;
    ASSERT_TRUE(testing::readWav((renders / "take.wav").string(), contents));
    EXPECT_EQ(contents.frames, 3);
    EXPECT_EQ(directory.entries(), (std::vector<std::string>{"latest.wav", "renders"}));
    EXPECT_EQ(std::filesystem::directory_iterator(renders)->path().filename(), "take.wav");
}

TEST(AudioFile, AnUncommittedFileLeavesNothingAndKeepsTheOldTarget) {
    TemporaryDirectory directory;
    const std::string target = directory.file("out.wav");
    testing::writeBytes(target, "previous render");
    {
        // The inner block ends the file's life before the checks below: without a commit, its
        // destruction has to take the temporary file away.
        std::string error;
        auto file = AudioFile::create(target, OutputFormat::Wav, 44100, 1, 1, error);
        ASSERT_NE(file, nullptr) << error;
        const float *channels[] = {kLeft};
        ASSERT_TRUE(file->write(channels, 1, error));
        EXPECT_EQ(directory.entries().size(), 2u) << "the temporary file sits next to the target";
    }
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(testing::readBytes(target), "previous render");
}

}  // namespace
}  // namespace quorvane::host
