#include <gtest/gtest.h>

#include "Gamelogic/Common/Util/StressTester.h"
#include "UtilityObjFixture.h"

namespace {

class StressTesterTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        mTester = Game("StressTester");
    }

    bool IsActive()
    {
        uint8_t active = 0xEE;
        Send(mTester, StressTester::kMsgIsActive, &active);
        return active != 0;
    }

    uint32_t CountTimers() const
    {
        uint32_t count = 0;
        for (GOTimer* timer = mTester->timers; timer != nullptr; timer = timer->next)
            ++count;
        return count;
    }

    GOGameObj* mTester = nullptr;
};

TEST_F(StressTesterTest, StartsIdleUntilActivated)
{
    EXPECT_EQ(mTester->groupId, StressTester::kGroupId);
    EXPECT_EQ(mTester->pausableMask, 0u);
    EXPECT_FALSE(IsActive());
    EXPECT_EQ(Send(mTester, StressTester::kMsgActivate, nullptr), 1u);
    EXPECT_TRUE(IsActive());
    Frame(mTester, 0.0f);
    EXPECT_EQ(CurrentState(mTester), 0u);
    EXPECT_EQ(UtilityAPIStandIn::GetLastHUDText(), u"00.00.00");
}

TEST_F(StressTesterTest, LoadTimerFiresOnceDisplayTimerRepeats)
{
    Send(mTester, StressTester::kMsgActivate, nullptr);
    Frame(mTester, 0.0f);
    EXPECT_EQ(FireTimer(mTester, StressTester::kLoadTimerValue), GOTimer::kReplyDelete);
    EXPECT_EQ(UtilityAPIStandIn::GetLevelRequestCount(), 1u);
    Frame(mTester, 61.0f);
    EXPECT_EQ(FireTimer(mTester, StressTester::kDisplayTimerValue), 0u);
    EXPECT_EQ(UtilityAPIStandIn::GetLastHUDText(), u"00.01.01");
}

TEST_F(StressTesterTest, MovesToTheNextLevelFifteenSecondsAfterItIsUp)
{
    Send(mTester, StressTester::kMsgActivate, nullptr);
    Frame(mTester, 0.0f);
    FireTimer(mTester, StressTester::kLoadTimerValue);
    uint32_t level = StressTester::smLevelList[0].muiLevel;
    uint32_t otherLevel = level + 1;
    Send(mTester, StressTester::kMsgLevelActivated, &otherLevel);
    const uint32_t timersAtStart = CountTimers();
    Frame(mTester, 20.0f);
    EXPECT_EQ(CountTimers(), timersAtStart);
    Send(mTester, StressTester::kMsgLevelActivated, &level);
    Frame(mTester, 10.0f);
    Frame(mTester, 5.0f);
    const uint32_t timersBefore = CountTimers();
    Frame(mTester, 0.5f);
    EXPECT_EQ(CountTimers(), timersBefore + 1);
}

} // namespace
