// The table every format describes the parameters from.
#include "core/parameter_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/identity.h"

namespace quorvane {
namespace {

bool isLowerCaseIdentifier(std::string_view symbol) {
    // The empty case comes first because reading symbol[0] of an empty view is undefined. A digit
    // or an underscore may follow but not lead.
    if (symbol.empty() || !(symbol[0] >= 'a' && symbol[0] <= 'z')) return false;
    for (char c : symbol) {
        // Plain range comparisons keep the answer independent of the locale, unlike std::islower.
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

TEST(ParameterTable, SymbolsAreDistinctLowerCaseIdentifiers) {
    std::set<std::string_view> seen;
    for (const ParameterInfo &parameter : kParameters) {
        EXPECT_TRUE(isLowerCaseIdentifier(parameter.symbol)) << parameter.symbol;
        // insert reports false in second when the symbol is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(seen.insert(parameter.symbol).second) << parameter.symbol;
        EXPECT_LE(parameter.name.size(), 8u);
        EXPECT_TRUE(parameter.lowerLimit <= parameter.defaultValue && parameter.defaultValue <= parameter.upperLimit);
    }
}

// The pitch target's ceiling is where the highest note puts it, from the same mapping.
TEST(ParameterTable, ThePitchTargetReachesExactlyAsFarAsTheHighestNote) {
    EXPECT_EQ(kParameters[kFrqTarg].upperLimit, static_cast<float>(106.0 / 96.0));
    // Notes 21 to 117 span 96 semitones and map to 0 to 1, so note 69 gives 48 / 96. Note 127 lies
    // 106 above 21, hence the limit of 106 / 96, and notes below 21 stay at 0.
    EXPECT_EQ(pitchTargetOfNote(69), 0.5f);
    EXPECT_EQ(pitchTargetOfNote(117), 1.0f);
    EXPECT_EQ(pitchTargetOfNote(21), 0.0f);
    EXPECT_EQ(pitchTargetOfNote(0), 0.0f);
}

TEST(Identity, TheVersionIsTheProjectsAndVst2SeesItsMajorNumber) {
    EXPECT_EQ(identity::kVersionText, std::to_string(identity::kVersion.major) + "." +
                                          std::to_string(identity::kVersion.minor) + "." +
                                          std::to_string(identity::kVersion.patch));
    EXPECT_EQ(identity::kVst2Version, 1);
    EXPECT_EQ(identity::kVst2UniqueId, 0x51756f72);  // 'Q' 'u' 'o' 'r'
}

}  // namespace
}  // namespace quorvane
