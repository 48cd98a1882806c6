/*
 * Checks how TimeStamp::Clock carries seconds into minutes and hours, and when a TimeStamp object
 * lets frame time into the static play and level clocks. The clocks and the switch
 * smbCalculateTime are shared by all objects, so the fixture sets the switch on both before and
 * after each test.
 */
#include <gtest/gtest.h>

#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "UtilityObjFixture.h"

namespace TimeStampTest_cpp {

namespace {

class TimeStampTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        TimeStamp::smbCalculateTime = true;
    }
    void TearDown() override
    {
        TimeStamp::smbCalculateTime = true;
        UtilityObjFixture::TearDown();
    }
};

TEST(TimeStampClockTest, CarriesSecondsIntoMinutesAndHours)
{
    struct Case {
        float seconds;
        uint32_t hours;
        uint32_t minutes;
        float rest;
    };
    // For example 3661.5 seconds are 3600 + 60 + 1.5, so one hour, one minute and 1.5 seconds
    // remain.
    const Case cases[] = {{59.5f, 0, 0, 59.5f}, {60.0f, 0, 1, 0.0f}, {3661.5f, 1, 1, 1.5f}, {7200.0f, 2, 0, 0.0f}};
    for (const Case& c : cases) {
        TimeStamp::Clock clock{};
        clock.Advance(c.seconds);
        EXPECT_EQ(clock.muiHours, c.hours) << c.seconds;
        EXPECT_EQ(clock.muiMinutes, c.minutes) << c.seconds;
        EXPECT_FLOAT_EQ(clock.mfSeconds, c.rest) << c.seconds;
    }
    // One more second would carry through minutes into hours and wrap them to 0. The hours must
    // stay at their maximum instead.
    TimeStamp::Clock full{0xFFFFFFFF, 59, 59.0f};
    full.Advance(1.0f);
    EXPECT_EQ(full.muiHours, 0xFFFFFFFFu);
}

TEST_F(TimeStampTest, CountsBothClocksOnlyWhileOnAndNotBusy)
{
    // A play time left from before, which creating the object has to clear.
    TimeStamp::smPlayTime = {3, 4, 5.0f};
    GOGameObj* object = Game("TimeStamp");
    EXPECT_EQ(TimeStamp::smhInstance, object->GetHandle());
    EXPECT_EQ(TimeStamp::smPlayTime.muiHours, 0u);
    EXPECT_TRUE(object->flags & GOGameObj::kFlagNoEngineTimeScale);

    Frame(object, 0.5f);
    Frame(object, 1.0f);
    // Only the 0.5 and 1.0 steps count, giving 1.5. The 4.0 falls under the busy flag and the 8.0
    // comes after the switch is turned off.
    const unsigned int busy = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_SAVEGAME);
    Frame(object, 4.0f);
    GameStateManager::RemoveBusyFlag(busy);
    TimeStamp::smbCalculateTime = false;
    Frame(object, 8.0f);
    EXPECT_FLOAT_EQ(TimeStamp::smPlayTime.mfSeconds, 1.5f);
    EXPECT_FLOAT_EQ(TimeStamp::smLevelTime.mfSeconds, 1.5f);
}

} // namespace

} // namespace TimeStampTest_cpp
