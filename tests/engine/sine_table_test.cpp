/*
 * Checks the sine table against fixed entries and against std::sin, where entry i stands for the
 * sine of i / 500 radians.
 */
#include "engine/sine_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane {
namespace {

TEST(SineTable, HoldsTheReferenceEntries) {
    const SineTable table;
    struct Entry {
        std::size_t index;
        float value;
    };
    const Entry entries[] = {{0, 0.0f},
                             {1, 0.0019999987f},
                             {785, 0.99999970f},
                             {1570, 0.0015925480f},
                             {1571, -0.00040736992f},
                             {2356, -0.99999994f},
                             {3141, -0.0011852349f}};
    for (const Entry &entry : entries) EXPECT_FLOAT_EQ(table[entry.index], entry.value) << "entry " << entry.index;
}

TEST(SineTable, FollowsTheSineClosely) {
    const SineTable table;
    // Indices run from 0 to 3141, and 3141 / 500 = 6.282 falls just short of a full turn of
    // 6.28319.
    ASSERT_EQ(table.entries().size(), 3142u);
    for (std::size_t i = 0; i < table.entries().size(); ++i) {
        EXPECT_LE(std::fabs(table[i]), 1.0f);
        EXPECT_NEAR(table[i], std::sin(static_cast<double>(i) / 500.0), 2.5e-7) << "entry " << i;
    }
    // The sign changes between these two entries because pi lies between 3.140 and 3.142.
    EXPECT_GT(table[1570], 0.0f);
    EXPECT_LT(table[1571], 0.0f);
}

}  // namespace
}  // namespace quorvane
