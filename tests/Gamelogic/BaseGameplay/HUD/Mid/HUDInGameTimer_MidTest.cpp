// The countdown clock: bound by action to a timer object whose time it
// shows as minutes and seconds, redrawn only on change; unbound, it stays
// two seconds and then hides.
#include <string>

#include <gtest/gtest.h>

#include "../../../Common/HUD/GameplayHUDWorld.h"
#include "Gamelogic/BaseGameplay/HUD/Mid/HUDInGameTimer_Mid.h"

namespace HUDInGameTimer_MidTest_cpp {

namespace {

using IT = HUDInGameTimer_Mid;

class HUDInGameTimerTest : public GameplayHUDWorld {
protected:
    static constexpr float kDt = 0.5f;

    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        mWindow = Window(IT::kBaseWindowName);
        mClock = Element("HUDInGameTimer_Mid");
        mTimer = Built("timer");
        Logic(mTimer)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id != IT::kMsgGetTime)
                return logic.BaseLogic::HandleMessage(id, data);
            *static_cast<float*>(data) = mfTime;
            return 1;
        };
    }

    // Bound, then shown once its slide in has run.
    void Bind()
    {
        Act(mClock, IT::kActionBind, {}, mTimer->GetHandle());
        Deliver();
        for (int i = 0; i < 20 && As<IT>(mClock)->GetCurrentState(IT::kElementSlot) != IT::STATE_VISIBLE; ++i)
            Run(mClock, kDt);
        ASSERT_EQ(As<IT>(mClock)->GetCurrentState(IT::kElementSlot), uint32_t{IT::STATE_VISIBLE});
    }
    bool Shown() const
    {
        HUD window;
        window.InitFromHandle(mWindow);
        return window.IsVisible();
    }

    HUDWndHandle mWindow = HUD::kNoWindow;
    GOGameObj* mClock = nullptr;
    GOGameObj* mTimer = nullptr;
    float mfTime = 0.0f;
};

TEST_F(HUDInGameTimerTest, ShowsMinutesAndSeconds)
{
    struct Case {
        float time;
        const char* text;
    };
    const Case cases[] = {{75.9f, " 1:15"}, {0.0f, " 0:00"}, {59.99f, " 0:59"}, {600.0f, "10:00"}};
    mfTime = cases[0].time;
    Bind();
    EXPECT_EQ(HUDManager::smHudData[IT::kHUDEntry].object, mClock->GetHandle());
    EXPECT_TRUE(Shown());
    for (const Case& c : cases) {
        mfTime = c.time;
        Run(mClock, kDt);
        EXPECT_EQ(mStrings[mWindow], c.text);
        EXPECT_FLOAT_EQ(As<IT>(mClock)->GetShownTime(), c.time);
    }
}

TEST_F(HUDInGameTimerTest, UnboundItLingersTwoSecondsThenHides)
{
    mfTime = 30.0f;
    Bind();
    ASSERT_TRUE(Shown());
    Act(mClock, IT::kActionUnbind, {});
    EXPECT_EQ(As<IT>(mClock)->GetTimerObject(), kNoGameObjHandle);
    for (int i = 0; i < 4; ++i) {
        Run(mClock, kDt);
        EXPECT_TRUE(As<IT>(mClock)->IsShown()) << i;
    }
    // Past the two seconds: told to hide, it slides out.
    Run(mClock, kDt);
    EXPECT_FALSE(As<IT>(mClock)->IsShown());
}

} // namespace

} // namespace HUDInGameTimer_MidTest_cpp
