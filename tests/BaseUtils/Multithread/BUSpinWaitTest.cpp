#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUSpinWait.h"

namespace BUSpinWaitTest_cpp {

namespace {

// The polls end as soon as the condition holds, and give up after their
// count with one last look; the yields between pauses change neither.
TEST(BUSpinWaitTest, PausedPollsEndWhenReadyOrAfterTheirCount)
{
    constexpr int kPolls = 40;
    constexpr int kPollsPerYield = 8;
    struct Case {
        int readyAtLook;
        bool expected;
        int looks;
    };
    const Case cases[] = {
        {1, true, 1},                                   // ready at once
        {kPollsPerYield + 1, true, kPollsPerYield + 1}, // past a yield
        {kPolls + 1, true, kPolls + 1},                 // only the last look sees it
        {kPolls + 2, false, kPolls + 1},                // never within the polls
    };
    for (const Case& c : cases) {
        int looks = 0;
        const bool ready = BUPauseUntil([&] { return ++looks >= c.readyAtLook; }, kPolls, kPollsPerYield);
        EXPECT_EQ(ready, c.expected) << "ready at look " << c.readyAtLook;
        EXPECT_EQ(looks, c.looks) << "ready at look " << c.readyAtLook;
    }
}

} // namespace

} // namespace BUSpinWaitTest_cpp
