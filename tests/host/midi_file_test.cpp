// The MIDI file reader: what it makes of well-formed files, and what it refuses, and where.
#include "files/midi_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/host_process.h"
#include "tests/host/midi_invariants.h"
#include "tests/host/midi_mutations.h"

namespace quorvane::host::testing {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes chunk(const char *type, const Bytes &body) {
    const auto size = static_cast<std::uint32_t>(body.size());
    Bytes bytes(type, type + 4);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(size >> shift));
    return bytes + body;
}

Bytes header(unsigned format, unsigned tracks, unsigned division) {
    return chunk("MThd", {static_cast<unsigned char>(format >> 8), static_cast<unsigned char>(format),
                          static_cast<unsigned char>(tracks >> 8), static_cast<unsigned char>(tracks),
                          static_cast<unsigned char>(division >> 8), static_cast<unsigned char>(division)});
}

Bytes track(const Bytes &events) {
    return chunk("MTrk", events);
}

const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};

// In a file of one header and one track, the first event is at byte 22.
Bytes oneTrack(const Bytes &events) {
    return header(0, 1, 480) + track(events);
}

struct Expected {
    double seconds;
    Bytes bytes;
};

struct ReadCase {
    const char *name;
    Bytes file;
    std::vector<Expected> messages;
    double lengthSeconds;
};

void PrintTo(const ReadCase &test, std::ostream *out) {
    *out << test.name;
}

bool parse(const Bytes &file, MidiSequence &sequence, std::string &error) {
    return parseMidiFile(file.data(), file.size(), sequence, error);
}

bool parse(const std::string &file, MidiSequence &sequence, std::string &error) {
    return parseMidiFile(reinterpret_cast<const unsigned char *>(file.data()), file.size(), sequence, error);
}

class ReadsFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadsFile, IntoTimedChannelMessages) {
    const ReadCase &test = GetParam();
    MidiSequence sequence;
    std::string error;
    ASSERT_TRUE(parse(test.file, sequence, error)) << error;
    ASSERT_EQ(sequence.messages.size(), test.messages.size());
    for (std::size_t i = 0; i < test.messages.size(); ++i) {
        const TimedMidiMessage &message = sequence.messages[i];
        EXPECT_EQ(message.seconds, test.messages[i].seconds) << "message " << i;
        EXPECT_EQ(Bytes(message.bytes.begin(), message.bytes.begin() + message.size), test.messages[i].bytes)
            << "message " << i;
    }
    EXPECT_EQ(sequence.lengthSeconds, test.lengthSeconds);
}

// Ticks to seconds at 480 ticks a quarter note and a tempo in microseconds a quarter, as exact
// whole-number sums that are divided once.
constexpr double kTickDenominator = 480e6;

// A note-off more than 2^42 ticks after its note-on, the longest deltas apart, between them
// meta events only.
constexpr std::uint64_t kLongestDelta = 0x0FFFFFFF;
constexpr int kLongDeltas = 16400;
Bytes farApart() {
    Bytes events{0x00, 0x90, 60, 100};
    for (int i = 0; i < kLongDeltas; ++i) events = events + Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00};
    return oneTrack(events + Bytes{0x00, 0x80, 60, 0} + kEnd);
}
const double kFarApartSeconds = static_cast<double>(kLongDeltas * kLongestDelta) * 500000.0 / kTickDenominator;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadsFile,
    ::testing::Values(
        ReadCase{"TicksFarBeyondOneAnother",
                 farApart(),
                 {{0.0, {0x90, 60, 100}}, {kFarApartSeconds, {0x80, 60, 0}}},
                 kFarApartSeconds},
        // Running status over note-ons, one with velocity 0, and over one-byte program changes.
        ReadCase{"RunningStatus",
                 oneTrack(Bytes{0x00, 0x90, 60, 100, 0x83, 0x60, 60, 0, 0x00, 0xC0, 5, 0x00, 7, 0x83, 0x60, 0xFF, 0x2F,
                                0x00}),
                 {{0.0, {0x90, 60, 100}}, {0.5, {0x90, 60, 0}}, {0.5, {0xC0, 5}}, {0.5, {0xC0, 7}}},
                 1.0},
        // Format 1: the tempo set in the first track and changed at beat 2 in the third applies to
        // the second. Events at the same tick keep their tracks' order.
        ReadCase{"TempoMapAcrossTracks",
                 header(1, 3, 480) +
                     track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x83, 0x60, 0xB0, 7, 100} + kEnd) +
                     track(Bytes{0x83, 0x60, 0x90, 60, 100, 0x84, 0x08, 0x80, 60, 0, 0x83, 0x38, 0xB0, 7, 64} +
                           Bytes{0x83, 0x60, 0xFF, 0x2F, 0x00}) +
                     track(Bytes{0x87, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90} + kEnd),
                 {{0.5, {0xB0, 7, 100}},
                  {0.5, {0x90, 60, 100}},
                  {(960 * 500000.0 + 40 * 250000.0) / kTickDenominator, {0x80, 60, 0}},
                  {1.25, {0xB0, 7, 64}}},
                 1.5},
        // 25 frames of 40 ticks: a millisecond a tick, whatever a tempo event says.
        ReadCase{"SmpteDivision",
                 header(0, 1, 0xE728) +
                     track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x83, 0x74, 0x90, 60, 100} + kEnd),
                 {{0.5, {0x90, 60, 100}}},
                 0.5},
        // 29.97 frames a second (drop-frame) of 100 ticks.
        ReadCase{"SmpteDropFrameDivision",
                 header(0, 1, 0xE364) + track(Bytes{0x97, 0x35, 0x90, 60, 100} + kEnd),
                 {{2997 * 1001.0 / 3000000.0, {0x90, 60, 100}}},
                 2997 * 1001.0 / 3000000.0},
        // A chunk of unknown type before the first track, one between tracks, and a header with
        // two bytes the standard may add one day.
        ReadCase{"UnknownChunksAndLongerHeader",
                 chunk("MThd", {0, 1, 0, 2, 0x01, 0xE0, 0xAB, 0xCD}) + chunk("XFIH", {1, 2, 3}) +
                     track(Bytes{0x00, 0x90, 60, 100} + kEnd) + chunk("MTrK", {0x90}) + chunk("junk", {}) +
                     track(Bytes{0x83, 0x60, 0x80, 60, 0} + kEnd),
                 {{0.0, {0x90, 60, 100}}, {0.5, {0x80, 60, 0}}},
                 0.5},
        // Sysex (F0 and F7 forms), text and sequencer meta events are skipped; running status
        // carries over them.
        ReadCase{"SysexAndMetaSkipped",
                 oneTrack(Bytes{0x00, 0x90, 60,   100,  0x00, 0xF0, 0x04, 0x7E, 0x7F, 0x09, 0xF7, 0x00, 0xF7, 0x01,
                                0xF8, 0x00, 0xFF, 0x01, 0x02, 'h',  'i',  0x00, 0xFF, 0x7F, 0x00, 0x60, 60,   0} +
                          kEnd),
                 {{0.0, {0x90, 60, 100}}, {0.1, {0x90, 60, 0}}},
                 0.1},
        // The track ends with its chunk when the end-of-track event is missing.
        ReadCase{"MissingEndOfTrack",
                 oneTrack(Bytes{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}),
                 {{0.0, {0x90, 60, 100}}, {0.5, {0x80, 60, 0}}},
                 0.5},
        // Bytes after the end-of-track event, tracks beyond the declared count and whatever
        // follows the last track are not read.
        ReadCase{"NothingReadAfterTheEnd",
                 header(1, 1, 480) + track(Bytes{0x00, 0x90, 60, 100} + kEnd + Bytes{0x45, 0xF4}) +
                     track(Bytes{0x00, 0xF4}) + Bytes{'M', 'T', 'r', 'k', 0xFF},
                 {{0.0, {0x90, 60, 100}}},
                 0.0},
        // A format 0 header with two tracks is read as format 1.
        ReadCase{
            "Format0WithTwoTracks",
            header(0, 2, 480) + track(Bytes{0x83, 0x60, 0x90, 60, 100} + kEnd) + track(Bytes{0x00, 0xC0, 1} + kEnd),
            {{0.0, {0xC0, 1}}, {0.5, {0x90, 60, 100}}},
            0.5},
        // The largest delta time, exactly timed: the length is for the render to judge.
        ReadCase{"LargestDeltaTime",
                 oneTrack(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00}),
                 {},
                 0x0FFFFFFF * 500000.0 / kTickDenominator}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

struct RefusalCase {
    const char *name;
    Bytes file;
    std::string error;
};

void PrintTo(const RefusalCase &test, std::ostream *out) {
    *out << test.name;
}

class RefusesFile : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusesFile, SayingWhatIsWrongAndWhere) {
    const RefusalCase &test = GetParam();
    MidiSequence sequence;
    sequence.lengthSeconds = 7.0;
    std::string error;
    EXPECT_FALSE(parse(test.file, sequence, error));
    EXPECT_EQ(error, test.error);
    EXPECT_EQ(sequence.lengthSeconds, 7.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusesFile,
    ::testing::Values(
        RefusalCase{"NoHeader", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "not a Standard MIDI File: no MThd header at byte 0"},
        RefusalCase{"Empty", {}, "truncated: the file ends inside the MThd chunk's header at byte 0"},
        RefusalCase{"HeaderShorterThanSix", chunk("MThd", {0, 0, 0, 1}),
                    "the MThd chunk at byte 0 declares 4 bytes (6 at least expected)"},
        RefusalCase{"HeaderLengthPastTheEnd",
                    {'M', 'T', 'h', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 1, 0xE0},
                    "truncated: the MThd chunk at byte 0 declares 4294967295 bytes, only 6 remain"},
        RefusalCase{"Format2", header(2, 1, 480) + track(kEnd),
                    "format 2 (independent sequences) is not supported at byte 8"},
        RefusalCase{"UnknownFormat", header(3, 1, 480) + track(kEnd), "unknown format 3 at byte 8"},
        RefusalCase{"NoTracks", header(1, 0, 480), "the header declares no tracks at byte 10"},
        RefusalCase{"DivisionZero", header(0, 1, 0) + track(kEnd), "a division of 0 ticks per quarter note at byte 12"},
        RefusalCase{"SmpteFrameRate", header(0, 1, 0xE928) + track(kEnd),
                    "an SMPTE division of 23 frames per second at byte 12 (24, 25, 29 or 30 expected)"},
        RefusalCase{"SmpteNoTicks", header(0, 1, 0xE700) + track(kEnd),
                    "an SMPTE division of 0 ticks per frame at byte 13"},
        RefusalCase{"TrackMissing", header(1, 2, 480) + track(kEnd),
                    "truncated: the file ends at byte 26 after 1 of the 2 tracks its header declares"},
        RefusalCase{"TrackLengthPastTheEnd",
                    header(0, 1, 480) + Bytes{'M', 'T', 'r', 'k', 0x7F, 0xFF, 0xFF, 0xFF} + kEnd,
                    "truncated: the MTrk chunk at byte 14 declares 2147483647 bytes, only 4 remain"},
        RefusalCase{"UnknownChunkPastTheEnd", header(0, 1, 480) + Bytes{'X', 'F', 'I', 'H', 0, 0, 1, 0} + track(kEnd),
                    "truncated: the chunk at byte 14 declares 256 bytes, only 12 remain"},
        RefusalCase{"QuantityOfFiveBytes", oneTrack(Bytes{0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100} + kEnd),
                    "a variable-length quantity longer than 4 bytes at byte 22"},
        RefusalCase{"QuantityCutByTheTrackEnd", oneTrack(Bytes{0x00, 0x90, 60, 100, 0x81}),
                    "truncated: the event at byte 26 runs past the end of its track at byte 27"},
        RefusalCase{"DataByteWithoutRunningStatus", oneTrack(Bytes{0x00, 60, 100} + kEnd),
                    "data byte 0x3C without a running status at byte 23"},
        RefusalCase{"StatusByteInsideAMessage", oneTrack(Bytes{0x00, 0x90, 60, 0x90, 60, 100} + kEnd),
                    "the channel message at byte 22 is cut off by status byte 0x90 at byte 25"},
        RefusalCase{"MessageCutByTheTrackEnd", oneTrack(Bytes{0x00, 0x90, 60}),
                    "truncated: the event at byte 22 runs past the end of its track at byte 25"},
        RefusalCase{"MetaLengthPastTheTrack", oneTrack(Bytes{0x00, 0xFF, 0x01, 0x7F, 'a'}),
                    "truncated: the meta event at byte 22 declares 127 bytes, only 1 remain in its track"},
        RefusalCase{"SysexLengthPastTheTrack", oneTrack(Bytes{0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7} + kEnd),
                    "truncated: the system exclusive event at byte 22 declares 268435455 bytes, only 5 remain in "
                    "its track"},
        RefusalCase{"TempoOfTwoBytes", oneTrack(Bytes{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1} + kEnd),
                    "a tempo event of 2 bytes at byte 22 (3 expected)"},
        RefusalCase{"TempoZero", oneTrack(Bytes{0x00, 0xFF, 0x51, 0x03, 0, 0, 0} + kEnd),
                    "a tempo of 0 microseconds per quarter note at byte 22"},
        RefusalCase{"SystemCommonStatus", oneTrack(Bytes{0x00, 0xF2, 0x00, 0x00} + kEnd),
                    "status byte 0xF2, which has no place in a MIDI file, at byte 23"},
        // An error in a later track is found although the first is whole.
        RefusalCase{"ErrorInTheSecondTrack",
                    header(1, 2, 480) + track(kEnd) + track(Bytes{0x00, 0xFF, 0x51, 0x03, 0, 0, 0} + kEnd),
                    "a tempo of 0 microseconds per quarter note at byte 34"}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

TEST(MidiFile, ReadsTheDemoPhrase) {
    MidiSequence sequence;
    std::string error;
    ASSERT_TRUE(parse(demoPhrase(), sequence, error)) << error;
    EXPECT_EQ(sequence.messages.size(), 24u);
    EXPECT_EQ(sequence.lengthSeconds, 12.0);
    EXPECT_EQ(sequence.messages.back().seconds, 11.0);
    EXPECT_EQ(midiOutcomeFault(true, sequence, error), "");
}

// Every cut of the demo phrase is refused as truncated, at an offset within what is left.
TEST(MidiFile, RefusesEveryCutOfTheDemoPhrase) {
    const std::string whole = demoPhrase();
    ASSERT_FALSE(whole.empty());
    for (std::size_t length = 0; length < whole.size(); ++length) {
        MidiSequence sequence;
        std::string error;
        ASSERT_FALSE(parse(whole.substr(0, length), sequence, error)) << "cut at " << length;
        EXPECT_TRUE(error.starts_with("truncated: ")) << "cut at " << length << ": " << error;
        const std::size_t at = error.find(" at byte ");
        ASSERT_NE(at, std::string::npos) << error;
        EXPECT_LE(std::stoul(error.substr(at + 9)), length) << error;
    }
}

// The same cuts with the track's length made to fit them, so that the events themselves run
// out: a cut between two events is a track without its end marker, read as far as it goes; any
// other is refused.
TEST(MidiFile, ReadsATrackCutBetweenEventsAndRefusesOneCutInsideAnEvent) {
    const std::string whole = demoPhrase();
    MidiSequence full;
    std::string error;
    ASSERT_TRUE(parse(whole, full, error));
    std::size_t read = 0;
    for (std::size_t length = 22; length < whole.size(); ++length) {
        std::string cut = whole.substr(0, length);
        const std::size_t trackLength = length - 22;
        for (int i = 0; i < 4; ++i) cut[18 + i] = static_cast<char>(trackLength >> (24 - 8 * i));
        MidiSequence sequence;
        if (parse(cut, sequence, error)) {
            ++read;
            ASSERT_LE(sequence.messages.size(), full.messages.size());
            for (std::size_t i = 0; i < sequence.messages.size(); ++i) {
                EXPECT_EQ(sequence.messages[i].seconds, full.messages[i].seconds);
                EXPECT_EQ(sequence.messages[i].bytes, full.messages[i].bytes);
            }
        } else {
            EXPECT_TRUE(error.starts_with("truncated: the ")) << "cut at " << length << ": " << error;
            EXPECT_TRUE(error.ends_with("runs past the end of its track at byte " + std::to_string(length)) ||
                        error.ends_with("remain in its track"))
                << "cut at " << length << ": " << error;
        }
    }
    // The empty track, and the cuts after each of the two meta events and the 24 notes.
    EXPECT_EQ(read, 2u + 24u + 1u);
}

// Thousands of damaged copies of the demo phrase and of a file that uses every kind of event:
// each is read into a sound sequence or refused in one line, and never read past its end (which
// the sanitizer builds check).
TEST(MidiFile, EveryDamagedFileIsReadSoundlyOrRefusedInOneLine) {
    const Bytes rich = header(1, 2, 0xE728) + chunk("XFIH", {1, 2}) +
                       track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xF0, 0x02, 0x7E, 0xF7} + kEnd) +
                       track(Bytes{0x00, 0x90, 60,   100,  0x10, 60,   0,    0x00, 0xC1, 4,    0x05, 0xE0, 0,
                                   64,   0x00, 0xF7, 0x01, 0xF8, 0x20, 0xD0, 30,   0x00, 0xA0, 60,   10} +
                             kEnd);
    std::size_t parsed = 0;
    std::size_t refused = 0;
    for (const std::string &original : {demoPhrase(), std::string(rich.begin(), rich.end())}) {
        for (const std::string &copy : mutatedCopies(original, 10000, 20261224)) {
            MidiSequence sequence;
            std::string error;
            // Exactly the size of the copy, so that a read past its end is a read out of bounds.
            const std::vector<unsigned char> exact(copy.begin(), copy.end());
            const bool ok = parseMidiFile(exact.data(), exact.size(), sequence, error);
            (ok ? parsed : refused) += 1;
            ASSERT_EQ(midiOutcomeFault(ok, sequence, error), "") << ::testing::PrintToString(copy);
        }
    }
    // Both outcomes are common, or the damage would not be reaching the reader's paths.
    EXPECT_GT(parsed, 500u);
    EXPECT_GT(refused, 2000u);
}

TEST(MidiFile, ReadsFromAPathAndRefusesWhatIsNoMidiFile) {
    TemporaryDirectory directory;
    const std::string demo = directory.file("demo.mid");
    writeBytes(demo, demoPhrase());
    MidiSequence sequence;
    std::string error;
    ASSERT_TRUE(readMidiFile(demo, sequence, error)) << error;
    EXPECT_EQ(sequence.messages.size(), 24u);

    const std::string huge = directory.file("huge.mid");
    writeBytes(huge, demoPhrase());
    std::filesystem::resize_file(huge, kMaxMidiFileBytes + 1);
    const std::string cut = directory.file("cut.mid");
    writeBytes(cut, demoPhrase().substr(0, 40));
    const std::pair<std::string, std::string> refusals[] = {
        {huge, "larger than 64 MiB"},
        {cut, "truncated: the MTrk chunk at byte 14 declares 146 bytes, only 18 remain"},
        {"/dev/null", "not a regular file"},
        {directory.file("absent.mid"), "no such file"},
    };
    for (const auto &[path, reason] : refusals) {
        EXPECT_FALSE(readMidiFile(path, sequence, error));
        EXPECT_EQ(error, "cannot read MIDI file " + path + ": " + reason);
    }
}

}  // namespace
}  // namespace quorvane::host::testing
