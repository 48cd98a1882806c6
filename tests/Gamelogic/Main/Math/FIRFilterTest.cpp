/*
 * Tests a filter that turns calls of uneven duration into samples at a fixed period and outputs
 * their weighted sum. Time passed to Filter gathers in an accumulator, whole periods become copies
 * of the input, and the remainder waits for the next call. Weights are indexed by age, with 0 for
 * the newest sample, and have to be set before the Filter call whose output should use them.
 */
#include <gtest/gtest.h>

#include "Gamelogic/Main/Math/FIRFilter.h"
#include "MathTestUtil.h"

namespace FIRFilterTest_cpp {

namespace {

TEST(FIRFilterTest, SamplesOncePerPeriodAndKeepsTheRest)
{
    FIRFilter<float, 8> filter;
    filter.SetPeriod(0.1f);
    filter.SetWeight(0, 1.0f);
    filter.SetWeight(1, 1.0f);
    // A time of 0.25 holds two whole periods of 0.1 and leaves 0.05. Both samples are 3, so with
    // weights of 1 the output is 6.
    filter.Filter(0.25f, 3.0f);
    EXPECT_EQ(filter.GetCount(), 2u);
    EXPECT_NEAR(filter.GetAccumulator(), 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(filter.GetOutput(), 6.0f);
    // Less than a period: no new sample, the output is weighed again.
    EXPECT_FLOAT_EQ(filter.Filter(0.01f, 100.0f), 6.0f);
    EXPECT_EQ(filter.GetCount(), 2u);
}

TEST(FIRFilterTest, KeepsTheNewestNSamplesNewestFirst)
{
    FIRFilter<float, 4> filter;
    filter.SetPeriod(1.0f);
    // The weights are 1, 16, 256 and 4096, so each one-digit sample lands in its own hexadecimal
    // digit and the output shows the order of the history.
    for (uint32_t i = 0; i < 4; ++i)
        filter.SetWeight(i, static_cast<float>(1u << (4 * i)));
    // Six samples go through four slots, so 1 and 2 are pushed out.
    for (int value = 1; value <= 6; ++value)
        filter.Filter(1.0f, static_cast<float>(value));
    EXPECT_EQ(filter.GetCount(), 4u);
    EXPECT_EQ(filter.GetSample(0), 6.0f);
    EXPECT_EQ(filter.GetSample(3), 3.0f);
    // Digits of the weights, newest lowest: 6, 5, 4, 3.
    EXPECT_FLOAT_EQ(filter.GetOutput(), static_cast<float>(0x3456));
}

TEST(FIRFilterTest, NonPositivePeriodTakesOneSamplePerCall)
{
    FIRFilter<float, 8> filter;
    filter.SetWeight(0, 1.0f);
    filter.SetPeriod(0.0f);
    filter.Filter(5.0f, 2.0f);
    EXPECT_EQ(filter.GetCount(), 1u);
    // With no period to subtract, the elapsed time stays in the accumulator whole.
    EXPECT_EQ(filter.GetAccumulator(), 5.0f);
    filter.SetPeriod(-1.0f);
    filter.Filter(0.0f, 3.0f);
    EXPECT_EQ(filter.GetCount(), 2u);
    // Only weight 0 was set, so the older sample 2 adds nothing.
    EXPECT_EQ(filter.GetOutput(), 3.0f);
}

TEST(FIRFilterTest, ResetEmptiesTheHistoryOnly)
{
    FIRFilter<BXVector3, 16> filter;
    filter.SetPeriod(0.1f);
    filter.SetWeight(0, 0.5f);
    filter.Filter(0.35f, BXVector3(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(filter.GetCount(), 3u);
    filter.Reset();
    EXPECT_EQ(filter.GetCount(), 0u);
    EXPECT_EQ(filter.GetAccumulator(), 0.0f);
    // Reset leaves the last output standing: half of (2, 4, 6), computed before the history was
    // emptied.
    EXPECT_EQ(filter.GetOutput(), BXVector3(1.0f, 2.0f, 3.0f));
    // Weights and period stay.
    filter.Filter(0.1f, BXVector3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(filter.GetCount(), 1u);
    EXPECT_EQ(filter.GetOutput(), BXVector3(2.0f, 0.0f, 0.0f));
}

} // namespace

} // namespace FIRFilterTest_cpp
