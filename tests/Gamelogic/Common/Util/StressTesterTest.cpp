/*
 * Drives a StressTester object by hand through messages, timer firings and single frames, then
 * checks the clock text, the timer list and the level it asks for. SetUp installs the HUD and text
 * managers in their global pointers before the object is built. Each test activates the object and
 * runs a frame of zero length, which makes the pending state change without adding time. The
 * requested level is read back from static members of GameManager and LevelManager, so that state
 * outlives a single call and is reset where a test depends on it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../../Engine/Hud/HUDTestStrings.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Hud/HUDWindow.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Util/StressTester.h"
#include "UtilityObjFixture.h"

namespace StressTesterTest_cpp {

namespace {

constexpr unsigned kStringPackage = 2;
// The package number sits above the low 20 bits, so 2 gives 0x200000: string 0 of package 2, the
// one entered in SetUp.
constexpr StringHandle kClockString = kStringPackage << 20;

// The clock shows in a HUD window found by name, through a string whose
// one placeholder takes the time.
class StressTesterTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
        mTexts = std::make_unique<HUDTxtMgrImp>();
        gpHUDTxtMgrPtr = mTexts.get();
        mStrings = std::make_unique<HUDTestStrings>();
        // The text is "T " followed by the single character U+E007, which the time replaces: a
        // clock at zero reads "T 00.00.00".
        mStrings->Enter(kStringPackage, {HUDTestStrings::Table({u"T " + std::u16string(1, char16_t(0xE007))})});
        mpClock = mHud->CreateWin(HUDWindowBC::kUpperRoot, 0, 0, "clock");
        // Window and string are entered under the ids that StressTester itself declares, before
        // the object is created below.
        mHud->AddWindow(StressTester::kClockWindowId, mpClock->GetHandle());
        mHud->AddString(StressTester::kClockStringId, kClockString);
        mTester = Game("StressTester");
    }
    void TearDown() override
    {
        // The base fixture goes first, while the HUD pointers are still valid. Each pointer is
        // then cleared before its manager is freed, in the reverse order of SetUp.
        UtilityObjFixture::TearDown();
        mStrings.reset();
        gpHUDTxtMgrPtr = nullptr;
        mTexts.reset();
        gpHUDMgrPtr = nullptr;
        mHud.reset();
    }

    std::u16string ClockText() const
    {
        // A window without a text attribute and a null text both read as empty, so a missing clock
        // fails the comparison instead of crashing the test.
        const HUDTextWindow* text = mpClock->GetTextAttribute();
        return text != nullptr && text->GetText() != nullptr ? text->GetText() : u"";
    }

    bool IsActive()
    {
        // Starts non-zero so that an unanswered message reads as active and fails the idle check.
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

    std::unique_ptr<HUDMgrImp> mHud;
    std::unique_ptr<HUDTxtMgrImp> mTexts;
    std::unique_ptr<HUDTestStrings> mStrings;
    HUDWindow* mpClock = nullptr;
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
    EXPECT_EQ(ClockText(), u"T 00.00.00");
    EXPECT_EQ(mpClock->GetFlags() & HUDWindowBC::kFlagVisible, HUDWindowBC::kFlagVisible) << "the clock is shown";
}

TEST_F(StressTesterTest, LoadTimerFiresOnceDisplayTimerRepeats)
{
    Send(mTester, StressTester::kMsgActivate, nullptr);
    Frame(mTester, 0.0f);
    LevelManager::ResetAll();
    // Values the load must overwrite, so that the zeros below prove the request was made.
    GameManager::SetCheckpointSectionIndex(9, 99);
    // The load timer asks to be deleted by its reply, while the display timer further down replies
    // 0.
    EXPECT_EQ(FireTimer(mTester, StressTester::kLoadTimerValue), GOTimer::kReplyDelete);
    // The list's one entry (level 0 from section 0, checkpoint 0) is asked for.
    EXPECT_EQ(GameManager::smuiCheckpointLevelSection, 0u);
    EXPECT_EQ(GameManager::smuiCheckpointIndex, 0u);
    const LevelManager::Level* level = LevelManager::FindLevel(0, false);
    ASSERT_NE(level, nullptr);
    // The request may still stand as wanted or already be pending, and either one counts.
    EXPECT_TRUE(level->muiWantedState == LevelManager::LEVELSTATE_ACTIVE ||
                level->muiPendingState == LevelManager::LEVELSTATE_ACTIVE);
    LevelManager::ResetAll();
    // 61 seconds carry into one minute and one second, hence 00.01.01.
    Frame(mTester, 61.0f);
    EXPECT_EQ(FireTimer(mTester, StressTester::kDisplayTimerValue), 0u);
    EXPECT_EQ(ClockText(), u"T 00.01.01");
}

TEST_F(StressTesterTest, MovesToTheNextLevelFifteenSecondsAfterItIsUp)
{
    Send(mTester, StressTester::kMsgActivate, nullptr);
    Frame(mTester, 0.0f);
    FireTimer(mTester, StressTester::kLoadTimerValue);
    uint32_t level = StressTester::smLevelList[0].muiLevel;
    // A level other than the listed one must not start the wait: 20 seconds pass, more than the 15
    // needed, and no timer is added.
    uint32_t otherLevel = level + 1;
    Send(mTester, StressTester::kMsgLevelActivated, &otherLevel);
    const uint32_t timersAtStart = CountTimers();
    Frame(mTester, 20.0f);
    EXPECT_EQ(CountTimers(), timersAtStart);
    Send(mTester, StressTester::kMsgLevelActivated, &level);
    Frame(mTester, 10.0f);
    Frame(mTester, 5.0f);
    // Counted at exactly 10 + 5 = 15 seconds. The next frame takes the wait to 15.5 and has to add
    // one timer.
    const uint32_t timersBefore = CountTimers();
    Frame(mTester, 0.5f);
    EXPECT_EQ(CountTimers(), timersBefore + 1);
}

} // namespace

} // namespace StressTesterTest_cpp
