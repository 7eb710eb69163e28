// The state's bytes: what a CLAP host keeps for us and hands back.
#include "formats/clap/clap_state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/parameter_table.h"

namespace quorvane {
namespace {

using clap_format::StateValues;

// The upper limits decodeState() checks against, placed by parameter index. They differ: a pitch
// target may exceed 1.
StateValues limits() {
    StateValues upper{};
    for (const auto &info : kParameters) upper[info.index] = info.upperLimit;
    return upper;
}

TEST(ClapState, RoundTripsEveryValueBitForBit) {
    // Edge values on purpose: the highest pitch target, both ends of a knob's range, the smallest
    // float above 0, and decimals that binary cannot hold exactly.
    const StateValues values{kHighestPitchTarget, 0.0f, 1.0f, 0.05f, 0.7f, std::nextafter(0.0f, 1.0f), 0.95f};
    const auto bytes = clap_format::encodeState(values);
    StateValues read{};
    ASSERT_TRUE(clap_format::decodeState(bytes.data(), bytes.size(), limits(), read));
    EXPECT_EQ(read, values);
    // The state opens with a readable four-byte tag.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "Quor");
}

// Writes `value` as the stored float of parameter `index`.
void storeValue(std::vector<std::uint8_t> &bytes, std::size_t index, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // The values follow 12 bytes of tag, version and count, four bytes each with the lowest first.
    // Parameter 2 thus starts at byte 12 + 4 * 2 = 20.
    for (int byte = 0; byte < 4; ++byte) bytes[12 + 4 * index + byte] = static_cast<std::uint8_t>(bits >> (8 * byte));
}

TEST(ClapState, RefusesDamagedBytesAndLeavesTheValues) {
    // Every value here is valid, so in each case below the damage alone is the reason for the
    // refusal.
    const auto good = clap_format::encodeState({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    using Bytes = std::vector<std::uint8_t>;
    const struct Case {
        const char *what;
        std::function<void(Bytes &)> damage;
    } cases[] = {
        {"empty", [](Bytes &b) { b.clear(); }},
        {"one value short", [](Bytes &b) { b.resize(b.size() - 4); }},
        {"a byte too many", [](Bytes &b) { b.push_back(0); }},
        {"another tag", [](Bytes &b) { b[0] = 'q'; }},
        {"a later version", [](Bytes &b) { b[4] = 2; }},
        {"another count", [](Bytes &b) { b[8] = 6; }},
        {"a knob above 1", [](Bytes &b) { storeValue(b, kFrqOSht, 1.0000001f); }},
        {"a target above its limit", [](Bytes &b) { storeValue(b, kFrqTarg, 1.2f); }},
        {"a negative value", [](Bytes &b) { storeValue(b, kAmpTarg, -0.0001f); }},
        {"not a number", [](Bytes &b) { storeValue(b, kAmpRate, std::numeric_limits<float>::quiet_NaN()); }},
    };
    for (const Case &each : cases) {
        Bytes bytes(good.begin(), good.end());
        each.damage(bytes);
        // Ones, unlike the stored 0.5, so even a single value written before the refusal would
        // show.
        StateValues read{1, 1, 1, 1, 1, 1, 1};
        EXPECT_FALSE(clap_format::decodeState(bytes.data(), bytes.size(), limits(), read)) << each.what;
        EXPECT_EQ(read, (StateValues{1, 1, 1, 1, 1, 1, 1})) << each.what;
    }
    StateValues read{};
    // A null pointer with length 0 is what an empty state may look like; it must be refused
    // without being read.
    EXPECT_FALSE(clap_format::decodeState(nullptr, 0, limits(), read));
}

}  // namespace
}  // namespace quorvane
