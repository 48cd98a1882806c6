/*
 * Checks the two noise tables, which draw on separate random sources: the permutation on std::rand
 * and the gradients on the BURand state of the thread. Build seeds both, runs Init and returns
 * copies, so that tests can compare tables after the originals are gone.
 */
#include "BaseUtils/Noise/BUPerlinNoise.h"
#include "BaseUtils/Math/BURand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace BUPerlinNoiseTest_cpp {

namespace {

struct Tables {
    std::vector<unsigned> permutations;
    std::vector<float> gradients;
};

Tables Build(unsigned stdSeed, unsigned randSeed)
{
    // The thread record draws its own seed from rand() when first made: make
    // it before seeding, so that Init alone consumes the sequence.
    BURandSeed() = randSeed;
    std::srand(stdSeed);
    BUPerlinNoise::Init();
    const unsigned n = BUPerlinNoise::kTableSize;
    // The copies must be taken before Terminate, which frees both tables and sets their pointers
    // to null.
    Tables t{{BUPerlinNoise::suiPermutations, BUPerlinNoise::suiPermutations + n},
             {BUPerlinNoise::sfGradients, BUPerlinNoise::sfGradients + n}};
    BUPerlinNoise::Terminate();
    return t;
}

} // namespace

TEST(BUPerlinNoiseTest, TablesAreAPermutationAndBURandGradients)
{
    const Tables t = Build(1, 0);
    std::vector<unsigned> sorted = t.permutations;
    std::sort(sorted.begin(), sorted.end());
    for (unsigned i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(sorted[i], i);
    EXPECT_NE(t.permutations, sorted); // shuffled

    // The gradients follow the generator's sequence from the thread's state.
    unsigned state = 0;
    for (float g : t.gradients) {
        // Repeats the generator by hand. From state 0 the first step gives 2531011, whose upper
        // half is 38, so the first gradient is 38 / 32767 * 2 - 1, about -0.998. Masking to 15
        // bits keeps each gradient within -1 to 1.
        state = state * 214013u + 2531011u;
        const int r = static_cast<int>((state >> 16) & 0x7FFF);
        EXPECT_FLOAT_EQ(g, static_cast<float>(r) * (1.0f / 32767.0f) * 2.0f - 1.0f);
        EXPECT_GE(g, -1.0f);
        EXPECT_LE(g, 1.0f);
    }
    EXPECT_FLOAT_EQ(t.gradients[0], 38.0f / 32767.0f * 2.0f - 1.0f);
}

TEST(BUPerlinNoiseTest, SameSeedsGiveTheSameTables)
{
    const Tables a = Build(1, 0);
    const Tables b = Build(1, 0);
    EXPECT_EQ(a.permutations, b.permutations);
    EXPECT_EQ(a.gradients, b.gradients);
    const Tables c = Build(2, 0);
    // Only the std::rand seed differs here, so the permutation changes and the gradients stay.
    EXPECT_NE(a.permutations, c.permutations);
    EXPECT_EQ(a.gradients, c.gradients);
}

TEST(BUPerlinNoiseTest, TerminateFreesBothTables)
{
    BUPerlinNoise::Init();
    BUPerlinNoise::Terminate();
    EXPECT_EQ(BUPerlinNoise::suiPermutations, nullptr);
    EXPECT_EQ(BUPerlinNoise::sfGradients, nullptr);
}

} // namespace BUPerlinNoiseTest_cpp
