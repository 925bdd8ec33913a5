/*
 * Checks that the generator repeats a known sequence for a given seed, stays in its range, and
 * hands out scripted values first.
 */
#include <gtest/gtest.h>

#include "platform/Random.h"

TEST(Random, MatchesTheRuntimeSequence) {
    // The runtime's generator seeded with 1 starts 41, 18467, 6334, 26500, 19169.
    pf::srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected) EXPECT_EQ(pf::rand(), e);
    pf::srand(1);
    EXPECT_EQ(pf::rand(), 41);
}

TEST(Random, StaysInRangeAndScriptsComeFirst) {
    pf::srand(12345);
    for (int i = 0; i < 10000; ++i) {
        int v = pf::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, pf::RANDOM_MAX);
    }
    pf::srand(1);
    // Scripted values use up no step of the generator, so 41 still follows them.
    pf::scriptRandom({7, 99});
    EXPECT_EQ(pf::rand(), 7);
    EXPECT_EQ(pf::rand(), 99);
    EXPECT_EQ(pf::rand(), 41);  // the seeded sequence goes on untouched
}
