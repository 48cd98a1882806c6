// The HOME Menu notice: its fade in, second shown and fade out with the busy
// flag held throughout and lowered once, the show requests it ignores, a
// game-state manager registering while the notice is up, and the legal wait.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/NoHomeMenuHUD.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "HUDWorld.h"

namespace NoHomeMenuHUDTest_cpp {

namespace {

using Notice = NoHomeMenuHUD;

class NoHomeMenuHUDTest : public UtilityObjFixture {
protected:
    static NoHomeMenuHUDTest*& Current()
    {
        static NoHomeMenuHUDTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ResetStatics();
        mHudWorld = std::make_unique<HUDWorld>();
        mpPreviousEngine = gpAPIEngine;
        mEngine.FillNotInit();
        mEngine.GetDeltaTime = [](DeltaTypes_e type) { return type == DELTA_CLAMPED ? Current()->mfUnscaled : 0.0f; };
        gpAPIEngine = &mEngine;
        mNotice.InitFromHandle(mHudWorld->Named(Notice::kNoticeWindowName));
        mFade.InitFromHandle(mHudWorld->Named(Notice::kFadeWindowName));
        mFade.SetAlpha(1.0f, false);
        // The game-state manager's side: busy flag 15 with key 77.
        mpManager = Built("manager");
        Logic(mpManager)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == GameStateManager::kMsgAddBusy) {
                *static_cast<uint32_t*>(data) = kKey;
                Current()->mBusy.push_back("add");
                return 1;
            }
            if (id == GameStateManager::kMsgRemoveBusy) {
                Current()->mBusy.push_back("remove " + std::to_string(*static_cast<const uint32_t*>(data)));
                return 1;
            }
            return logic.BaseLogic::HandleMessage(id, data);
        };
        mpHud = Game("NoHomeMenuHUD");
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIEngine = mpPreviousEngine;
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
        ResetStatics();
        Current() = nullptr;
    }

    static void ResetStatics()
    {
        Notice::smhNoHome = kNoGameObjHandle;
        Notice::smhGameStateManager = kNoGameObjHandle;
        Notice::smbLegalMustWait = false;
    }

    void Show(bool show)
    {
        uint8_t flag = show ? 1 : 0;
        EXPECT_EQ(Send(mpHud, Notice::kMsgShow, &flag), 1u);
    }
    void Deliver() { mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase()); }
    void Run(float dt)
    {
        mfUnscaled = dt;
        Frame(mpHud, dt);
        Deliver();
    }
    // Frames until the notice is hidden again, then the frame that leaves
    // the fade; the time until hidden.
    float RunUntilHidden(float dt)
    {
        float time = 0.0f;
        while (mNotice.IsVisible() && time < 5.0f) {
            Run(dt);
            time += dt;
        }
        Run(dt);
        return time;
    }
    const Notice& HudLogic() { return *As<Notice>(mpHud); }

    static constexpr uint32_t kKey = 77;
    static constexpr float kDt = 0.02f;
    static constexpr float kCycle = Notice::kFadeInTime + Notice::kShownTime + Notice::kFadeOutTime;

    std::unique_ptr<HUDWorld> mHudWorld;
    APIEngine mEngine;
    APIEngine* mpPreviousEngine = nullptr;
    float mfUnscaled = 0.0f;
    HUD mNotice;
    HUD mFade;
    GOGameObj* mpManager = nullptr;
    GOGameObj* mpHud = nullptr;
    std::vector<std::string> mBusy;
};

TEST_F(NoHomeMenuHUDTest, ConstructionLeavesItHiddenAndInactive)
{
    EXPECT_EQ(Notice::smhNoHome, mpHud->GetHandle());
    EXPECT_FALSE(mpHud->IsActive());
    EXPECT_EQ(HudLogic().GetCurrentState(0), BaseObject::kNoState);
    EXPECT_EQ(mpHud->pausableMask, 0u);
}

TEST_F(NoHomeMenuHUDTest, NoticeFadesInStaysAndFadesOutHoldingTheBusyFlag)
{
    Notice::RegisterGameStateManager(mpManager->GetHandle());
    EXPECT_TRUE(mBusy.empty());
    Show(true);
    EXPECT_TRUE(mpHud->IsActive());
    EXPECT_TRUE(mNotice.IsVisible());
    EXPECT_FLOAT_EQ(mFade.GetAlpha(), 0.0f);
    EXPECT_EQ(mBusy, std::vector<std::string>{"add"});
    EXPECT_EQ(HudLogic().GetBusyFlag(), kKey);

    Run(kDt);
    Run(kDt);
    const float fadingIn = mFade.GetAlpha();
    EXPECT_NEAR(fadingIn, 2 * kDt / Notice::kFadeInTime, 1e-3f);
    float peak = 0.0f;
    float time = 2 * kDt;
    while (mNotice.IsVisible() && time < 5.0f) {
        Run(kDt);
        time += kDt;
        peak = std::max(peak, mFade.GetAlpha());
        if (time < 1.0f) {
            EXPECT_EQ(mBusy.size(), 1u);
        }
    }
    Run(kDt);
    EXPECT_FLOAT_EQ(peak, 1.0f);
    EXPECT_NEAR(time, kCycle, 3 * kDt);
    EXPECT_FLOAT_EQ(mFade.GetAlpha(), 0.0f);
    EXPECT_FALSE(mpHud->IsActive());
    EXPECT_EQ(mBusy, (std::vector<std::string>{"add", "remove 77"}));
    EXPECT_EQ(HudLogic().GetBusyFlag(), Notice::kNoBusyFlag);
}

TEST_F(NoHomeMenuHUDTest, IgnoredShowRequests)
{
    Notice::RegisterGameStateManager(mpManager->GetHandle());
    // show(false) during the fade-in: the notice still stays its second.
    Show(true);
    Run(kDt);
    Show(false);
    EXPECT_TRUE(HudLogic().IsFadingIn());
    EXPECT_NEAR(kDt + RunUntilHidden(kDt), kCycle, 3 * kDt);

    // show(true) while fading or shown asks nothing more.
    mBusy.clear();
    Show(true);
    Show(true);
    Run(kDt);
    Show(true);
    for (int i = 0; i < 10; ++i)
        Run(kDt);
    Show(true);
    EXPECT_EQ(mBusy, std::vector<std::string>{"add"});
    // show(false) while shown fades out at once.
    Show(false);
    EXPECT_NEAR(RunUntilHidden(kDt), Notice::kFadeOutTime, 2 * kDt);
    EXPECT_EQ(mBusy, (std::vector<std::string>{"add", "remove 77"}));

    // Any show while the object is paused.
    mBusy.clear();
    mpHud->flags |= GOGameObj::kFlagPaused;
    Show(true);
    EXPECT_FALSE(mNotice.IsVisible());
    EXPECT_TRUE(mBusy.empty());
}

TEST_F(NoHomeMenuHUDTest, ManagerRegisteringDuringTheNoticeIsAskedThen)
{
    Show(true);
    EXPECT_TRUE(mBusy.empty());
    Run(kDt);
    Notice::RegisterGameStateManager(mpManager->GetHandle());
    EXPECT_EQ(mBusy, std::vector<std::string>{"add"});
    // Registering again while the flag is held asks nothing more.
    Notice::RegisterGameStateManager(mpManager->GetHandle());
    EXPECT_EQ(mBusy, std::vector<std::string>{"add"});
    RunUntilHidden(kDt);
    EXPECT_EQ(mBusy, (std::vector<std::string>{"add", "remove 77"}));
}

TEST_F(NoHomeMenuHUDTest, LegalScreensToggleTheWait)
{
    EXPECT_FALSE(Notice::MustWaitForLegal());
    EXPECT_EQ(Send(mpHud, Notice::kMsgLegalWaitOn, nullptr), 1u);
    EXPECT_TRUE(Notice::MustWaitForLegal());
    EXPECT_EQ(Send(mpHud, Notice::kMsgLegalWaitOff, nullptr), 1u);
    EXPECT_FALSE(Notice::MustWaitForLegal());
}

TEST_F(NoHomeMenuHUDTest, DestructionLowersAHeldFlag)
{
    Notice::RegisterGameStateManager(mpManager->GetHandle());
    Show(true);
    Instance(mpHud)->Terminate();
    EXPECT_EQ(mBusy, (std::vector<std::string>{"add", "remove 77"}));
    EXPECT_EQ(Notice::smhNoHome, kNoGameObjHandle);
}

} // namespace

} // namespace NoHomeMenuHUDTest_cpp
