/*
 * Pins down the random sequence: each call computes seed * 214013 + 2531011 modulo 2^32 and
 * returns bits 16 to 30. Code that relies on repeatable numbers depends on these exact values.
 */
#include "BaseUtils/Math/BURand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace BURandTest_cpp {

TEST(BURandTest, SequenceFromZero)
{
    BURandSeed() = 0;
    // From seed 0 the state becomes 2531011, and 2531011 / 65536 gives 38.
    const int expected[] = {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285};
    for (int value : expected)
        EXPECT_EQ(BURand(), value);
    // The state is the full 32-bit product, not the 15-bit result.
    BURandSeed() = 0;
    BURand();
    EXPECT_EQ(BURandSeed(), 2531011u);
}

TEST(BURandTest, StateWrapsModulo32Bits)
{
    BURandSeed() = 12345;
    EXPECT_EQ(BURand(), 7584);
    EXPECT_EQ(BURand(), 19164);
    EXPECT_EQ(BURand(), 25795);
    BURandSeed() = 0xFFFFFFFFu;
    BURand();
    EXPECT_EQ(BURandSeed(), 0xFFFFFFFFu * 214013u + 2531011u);
}

TEST(BURandTest, EachThreadHasItsOwnState)
{
    BURandSeed() = 0;
    EXPECT_EQ(BURand(), 38);
    std::vector<int> other;
    std::thread worker([&other] {
        BURandSeed() = 0;
        for (int i = 0; i < 3; ++i)
            other.push_back(BURand());
    });
    worker.join();
    EXPECT_EQ(other, (std::vector<int>{38, 7719, 21238}));
    // The second value of this thread's sequence: the worker's reseeding did not disturb it.
    EXPECT_EQ(BURand(), 7719);
}

} // namespace BURandTest_cpp
