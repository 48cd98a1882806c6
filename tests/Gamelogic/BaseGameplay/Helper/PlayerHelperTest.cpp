/*
 * Drives PlayerHelper through its states: waiting while a timer runs, showing the prompt, and
 * applying the point of interest once the prompt is accepted. Recorder objects stand behind the
 * static handles of the camera manager, camera, holder and button prompts, so a test can check
 * which messages were sent and which actions fired. Time passes only through Frame and Run. Most
 * tests build a helper, bring up the prompt with ShowPrompt and then change the button, the
 * selector or the camera before stepping on. Handles, counter and input table are global and are
 * put back after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "../Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Helper/PlayerHelper.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"

namespace PlayerHelperTest_cpp {

namespace {

// The two action lists send different ids to the same target, so the id alone tells which list
// fired.
constexpr uint32_t kAccepted = 0xA1;
constexpr uint32_t kPrompted = 0xA2;
constexpr uint32_t kManagerName = 0x7A30;
constexpr uint32_t kCameraName = 0x7A31;
constexpr uint32_t kPromptsName = 0x7A32;
constexpr uint32_t kHolderName = 0x7A33;
constexpr float kSecond = 1.0f;
// A quarter second is exact in binary, so sums of these steps carry no rounding error.
constexpr float kFrame = 0.25f;

// A helper with a short wait and both action lists, a camera manager that
// records the field-of-view requests, the main camera, and the interact
// button read through a test input table.
class PlayerHelperTest : public TriggerFixture {
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // The input lambda captures nothing, because it goes into a function table; it reads the
        // button through this static pointer.
        sPressed = &mbPressed;
        mpPreviousInput = gpAPIInput;
        mInput.GetInputMask = [] { return 0u; };
        mInput.IsInputDown = [](uint32_t index, uint32_t) {
            // Only the interact input can ever be down.
            return index == PlayerHelper::kInputInteract && *sPressed;
        };
        gpAPIInput = &mInput;
        mpManager = Recorder("cammgr", kManagerName);
        // This handler captures the fixture, unlike the table entries. It stores copies of the
        // message data, so the checks do not depend on the sender's data still existing after the
        // call.
        Logic(mpManager)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kPropertySet)
                mFov.push_back(*static_cast<const CamPropertySetData*>(data));
            if (id == CameraMsg::kPropertyClear)
                mClears.push_back(*static_cast<const CamPropertySet*>(data));
            return 1;
        };
        CameraManager::smhMyHandle = mpManager->GetHandle();
        mpCamera = Recorder("camera", kCameraName);
        PlayerData::smPlayerInfo.mahCameras[0] = mpCamera->GetHandle();
        PlayerData::smPlayerInfo.mhCameraHolder = Recorder("holder", kHolderName)->GetHandle();
        HUDButtonPrompts::smhMyHandle = Recorder("prompts", kPromptsName)->GetHandle();
        // A static counter shared by all helpers, so it must start from zero for the counts
        // checked below.
        PlayerHelper::smuiNbShowHudActive = 0;
    }

    void TearDown() override
    {
        PlayerData::mbIsWebRushSelectorActive = false;
        HUDButtonPrompts::smhMyHandle = kNoGameObjHandle;
        CameraManager::smhMyHandle = kNoGameObjHandle;
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIInput = mpPreviousInput;
        TriggerFixture::TearDown();
        // Reset after the base has torn down, so a change made to the counter during that step
        // does not reach the next test.
        PlayerHelper::smuiNbShowHudActive = 0;
        // It points at a member of this fixture, which is about to be destroyed.
        sPressed = nullptr;
    }

    // Without a zone, enabling is left to the activate and deactivate actions. The short-wait flag
    // lets ShowPrompt get by with kShortWait.
    GOGameObj* Helper()
    {
        TriggerArgs args(36);
        args.U32(PlayerHelper::kArgZone, PlayerHelper::kNoZone)
            .U32(PlayerHelper::kArgShortWait, 1)
            .List(PlayerHelper::kArgAcceptedList, {{kTarget, kAccepted}})
            .List(PlayerHelper::kArgPromptList, {{kTarget, kPrompted}});
        return MakeTrigger("PlayerHelper", args);
    }

    // Objects differ in z alone, so the distance between camera and helper is simply the
    // difference of their z.
    static void Place(GOGameObj* object, float z)
    {
        const BUVector3 position(0.0f, 0.0f, z);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &position);
    }

    static void Run(GOGameObj* helper, float seconds, float step = kSecond)
    {
        // The small margin keeps rounding in t from adding a frame: 4.75 s in steps of 0.25 are 19
        // frames. A length that is no multiple of the step is rounded up.
        for (float t = 0.0f; t < seconds - 1e-4f; t += step)
            Frame(helper, step);
    }

    // Enabled, past the short wait: the prompt is up.
    void ShowPrompt(GOGameObj* helper)
    {
        Act(helper, BaseLogic::kActionActivate);
        Run(helper, PlayerHelper::kShortWait + 1.0f);
        // A further update without any time passing, so the prompt's own timeout does not advance
        // here.
        Frame(helper, 0.0f);
        // A failed ASSERT leaves only this function; the calling test runs on.
        ASSERT_EQ(CurrentState(helper), PlayerHelper::STATE_SHOWING_HUD);
    }

    static inline bool* sPressed = nullptr;
    bool mbPressed = false;
    APIInput mInput{};
    APIInput* mpPreviousInput = nullptr;
    GOGameObj* mpManager = nullptr;
    GOGameObj* mpCamera = nullptr;
    // Requests pile up over frames, so a test clears the list before the frame it wants to look
    // at.
    std::vector<CamPropertySetData> mFov;
    std::vector<CamPropertySet> mClears;
};

TEST_F(PlayerHelperTest, DisabledHelperKeepsItsTimerAtZero)
{
    GOGameObj* helper = Helper();
    // Forty seconds of frames while disabled must leave no time behind that could bring up the
    // prompt right after enabling.
    Run(helper, 40.0f);
    EXPECT_FLOAT_EQ(As<PlayerHelper>(helper)->GetTimer(), 0.0f);
    EXPECT_EQ(CurrentState(helper), PlayerHelper::STATE_WAITING);
    EXPECT_EQ(Act(helper, BaseLogic::kActionActivate), 1u);
    EXPECT_TRUE(IsOn(helper));
    Run(helper, 10.0f);
    // Ten frames of 1 s, all counted from the moment of enabling.
    EXPECT_FLOAT_EQ(As<PlayerHelper>(helper)->GetTimer(), 10.0f);
    EXPECT_EQ(Act(helper, BaseLogic::kActionDeactivate), 1u);
    // Only the enabling switch: the object stays active.
    EXPECT_TRUE(IsOn(helper));
    // The timer goes back to zero in the first frame after disabling.
    Frame(helper, kSecond);
    EXPECT_FLOAT_EQ(As<PlayerHelper>(helper)->GetTimer(), 0.0f);
    // An action the helper does not know returns 0, where the two handled ones returned 1.
    EXPECT_EQ(Act(helper, 0x1234), 0u);
}

TEST_F(PlayerHelperTest, SelectorHidesThePromptWithoutAccepting)
{
    GOGameObj* helper = Helper();
    ShowPrompt(helper);
    // Fired() also empties its list, which is why the check further down can expect it to be
    // empty.
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kPrompted});
    EXPECT_EQ(PlayerHelper::smuiNbShowHudActive, 1u);
    EXPECT_EQ(Count("Send prompts " + Hex(HUDButtonPrompts::kMsgSetPrompt)), 1u);
    PlayerData::mbIsWebRushSelectorActive = true;
    // The button is held together with the selector, so the prompt would be accepted if the
    // selector did not take precedence.
    mbPressed = true;
    Run(helper, 2.0f * kFrame, kFrame);
    EXPECT_EQ(CurrentState(helper), PlayerHelper::STATE_WAITING);
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(PlayerHelper::smuiNbShowHudActive, 0u);
    EXPECT_EQ(Count("Send prompts " + Hex(HUDButtonPrompts::kMsgRemovePrompt)), 1u);
}

// The dawdle timer runs on while the prompt shows, so a prompt that timed
// out comes back at once (its list fires again).
TEST_F(PlayerHelperTest, PromptTimesOutAfterFiveSecondsAndComesBack)
{
    GOGameObj* helper = Helper();
    ShowPrompt(helper);
    // 19 frames add up to 4.75 s, just short of the five-second limit; the two frames that follow
    // reach 5.25 s.
    Run(helper, 4.75f, kFrame);
    EXPECT_EQ(CurrentState(helper), PlayerHelper::STATE_SHOWING_HUD);
    EXPECT_EQ(Count("Send prompts " + Hex(HUDButtonPrompts::kMsgRemovePrompt)), 0u);
    Run(helper, 2.0f * kFrame, kFrame);
    EXPECT_EQ(CurrentState(helper), PlayerHelper::STATE_WAITING);
    EXPECT_EQ(Count("Send prompts " + Hex(HUDButtonPrompts::kMsgRemovePrompt)), 1u);
    // One frame is enough, as there is no new short wait to sit through.
    Frame(helper, kFrame);
    EXPECT_EQ(CurrentState(helper), PlayerHelper::STATE_SHOWING_HUD);
    // Nothing has drained the list since the prompt first appeared, so both firings are in it.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kPrompted, kPrompted}));
}

// Accepted: the point of interest is applied for 2 s; the field of view
// narrows from 60 degrees within 5 m to 35 degrees from 50 m on.
TEST_F(PlayerHelperTest, AcceptedPromptAppliesTheDistanceFieldOfView)
{
    GOGameObj* helper = Helper();
    ShowPrompt(helper);
    // Drops the prompt's own action, so that the next check sees only the accepted one.
    Fired();
    mbPressed = true;
    Frame(helper, kFrame);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kAccepted});
    // Released again, so that holding the button cannot affect the frames that follow.
    mbPressed = false;
    const float degree = 3.14159265f / 180.0f;
    struct Case {
        float distance;
        float fov;
    };
    // Both ends of the range and one distance beyond each: 0 m must give the same as 5 m, and 80 m
    // the same as 50 m.
    const Case cases[] = {{0.0f, 60.0f}, {5.0f, 60.0f}, {50.0f, 35.0f}, {80.0f, 35.0f}};
    Place(helper, 0.0f);
    for (const Case& c : cases) {
        Place(mpCamera, c.distance);
        mFov.clear();
        // Tiny steps: the four cases use 0.04 s of the 2 s, so the state cannot run out between
        // them.
        Frame(helper, 0.01f);
        ASSERT_EQ(mFov.size(), 1u) << c.distance;
        // The request is in radians: 60 degrees are about 1.0472, 35 degrees about 0.6109.
        EXPECT_NEAR(mFov[0].mfValue, c.fov * degree, 1e-4f) << c.distance;
        EXPECT_EQ(mFov[0].muiProperty, CAMPROPERTY_FOV);
        EXPECT_EQ(mFov[0].muiPriority, PlayerHelper::kFovPriority);
        EXPECT_FLOAT_EQ(mFov[0].mfBlendIn, 0.25f);
        EXPECT_FLOAT_EQ(mFov[0].mfBlendOut, 0.5f);
    }
    EXPECT_EQ(CurrentState(helper), PlayerHelper::STATE_APPLY_POI);
    EXPECT_EQ(As<PlayerHelper>(helper)->GetPOI().mhObject, helper->GetHandle());
    EXPECT_FLOAT_EQ(As<PlayerHelper>(helper)->GetPOI().mfPanSpeed, PlayerHelper::kPOIPanSpeed);

    // Without a camera rig only the request runs, no field of view.
    PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
    mFov.clear();
    Frame(helper, 0.01f);
    EXPECT_TRUE(mFov.empty());
    // Ten frames, 2.5 s, carry the state safely past its 2 s.
    Run(helper, 2.5f, kFrame);
    EXPECT_EQ(CurrentState(helper), PlayerHelper::STATE_WAITING);
    // Exactly one clear for the whole state, and it is still sent for the main camera although the
    // holder is gone.
    ASSERT_EQ(mClears.size(), 1u);
    EXPECT_EQ(mClears[0].muiPriority, PlayerHelper::kFovPriority);
    EXPECT_EQ(mClears[0].mhLens, mpCamera->GetHandle());
}

// The hero's zone enables on entry and disables on exit only where the
// record says so; without a hero the helper is off.
TEST_F(PlayerHelperTest, ZoneEnablesAndDisablesAsConfigured)
{
    constexpr uint32_t kZoneName = 0x7A40;
    auto* zone = new GOGameObj(kZoneName, GAMEOBJ_ZONE);
    zone->GetHandle();
    zone->flags |= GOGameObj::kFlagsFullyActive;
    mGameObjMgr->Register(zone);
    mGameObjMgr->SetObjectHandle(GAMEOBJ_ZONE, kZoneName, zone->GetHandle());
    // Static because the zone lambda captures nothing and reads it directly.
    static bool sInZone = false;
    APIZone zones{};
    zones.IsObjInZone = [](GameObjHandle, GetObjParams*, GameObjHandle, GetObjParams*) { return sInZone; };
    APIZone* previous = gpAPIZone;
    // The table is a local variable, so the old pointer must return before the test ends. The body
    // uses EXPECT, not ASSERT, so a failed check still reaches that line.
    gpAPIZone = &zones;
    PlayerData::smPlayerInfo.mhHero = Recorder("hero", 0x7A41)->GetHandle();

    struct Case {
        uint32_t enterEnables;
        uint32_t leaveDisables;
        bool afterEnter;
        bool afterLeave;
    };
    // With both flags the helper goes on and off again; without the leave flag it stays on;
    // without the enter flag it never comes on, so leaving changes nothing.
    const Case cases[] = {{1, 1, true, false}, {1, 0, true, true}, {0, 1, false, false}};
    for (const Case& c : cases) {
        TriggerArgs args(36);
        args.U32(PlayerHelper::kArgZone, kZoneName)
            .U32(PlayerHelper::kArgEnterEnables, c.enterEnables)
            .U32(PlayerHelper::kArgLeaveDisables, c.leaveDisables);
        GOGameObj* helper = MakeTrigger("PlayerHelper", args);
        sInZone = true;
        Frame(helper, kFrame);
        Frame(helper, kFrame);
        EXPECT_EQ(As<PlayerHelper>(helper)->IsEnabled(), c.afterEnter);
        sInZone = false;
        Frame(helper, kFrame);
        EXPECT_EQ(As<PlayerHelper>(helper)->IsEnabled(), c.afterLeave);
    }
    // Neither zone flag is set here, so the helper is enabled by hand and the missing hero is what
    // turns it off.
    GOGameObj* helper = MakeTrigger("PlayerHelper", TriggerArgs(36).U32(PlayerHelper::kArgZone, kZoneName));
    Act(helper, BaseLogic::kActionActivate);
    PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
    Frame(helper, kFrame);
    Frame(helper, kFrame);
    EXPECT_FALSE(As<PlayerHelper>(helper)->IsEnabled());
    gpAPIZone = previous;
    // The static outlives the test, so it is put back for a repeated run.
    sInZone = false;
}

} // namespace

} // namespace PlayerHelperTest_cpp
