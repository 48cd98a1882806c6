/*
 * Drives the grab module of a fake hero frame by frame and checks its progress, its requested
 * states and the messages and animations recorded by a fake world. Init loads the attack's data
 * and has to come before Frame, which holds or releases the button that data selects and updates
 * the grabbed state once. Button reads go through a replaced global input table, whose answers and
 * log live in static containers shared with the fixture. Other tests call Activate, Deactivate,
 * HandleAnimEnd or a single state directly, so each stage of the grab is checked without playing
 * through the ones before it.
 */
#include "Gamelogic/BaseVantor/PC/Vantor_EnemyGrab.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace Vantor_EnemyGrabTest_cpp {

namespace {

constexpr GameObjHandle kEnemy = 0x5EA1;
constexpr GameObjHandle kHeroHandle = 0x4E40;
constexpr GameObjHandle kCameraManager = 0xCA3A;
// The four handles differ so that the resource of a recorded play, or of a chained follow-up,
// tells which step of the grab it belongs to.
constexpr ResourceHandle kIntro = 0x1001;
constexpr ResourceHandle kHold = 0x1002;
constexpr ResourceHandle kStruggle = 0x1003;
constexpr ResourceHandle kEscape = 0x1004;
constexpr uint32_t kMsgSetMainModule = 0x11725976;
constexpr float kDt = 0.1f;

class Vantor_EnemyGrabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mInput = {};
        mInput.FillNotInit();
        // The lambda captures nothing and so reaches the test's data through the static accessors.
        // It logs every index asked for, whatever the layer, but reports a button as down only on
        // the module's input layer.
        mInput.IsInputDown = [](uint32_t index, uint32_t layer) -> bool {
            Asked().push_back(index);
            return layer == Vantor_EnemyGrab::kInputLayer && Down().count(index) != 0;
        };
        mpSavedInput = gpAPIInput;
        gpAPIInput = &mInput;
        // Static containers keep their content from one test to the next, so they are emptied
        // before each.
        Down().clear();
        Asked().clear();
        PlayerData::smPlayerInfo.mhHero = kHeroHandle;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        // Each size has to match the type later named in PayloadAs for that message: a float for
        // the progress, a 32-bit value for the grabbed notice and a pointer for the main module.
        mWorld.mSendSizes[Vantor_EnemyGrab::kMsgGrabProgress] = sizeof(float);
        mWorld.mSendSizes[Vantor_EnemyGrab::kMsgHeroGrabbed] = sizeof(uint32_t);
        mWorld.mSendSizes[kMsgSetMainModule] = sizeof(void*);
    }
    void TearDown() override
    {
        // The global points at mInput, a member of the fixture, and must be put back before the
        // fixture is destroyed.
        gpAPIInput = mpSavedInput;
        PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
    }

    static std::set<uint32_t>& Down()
    {
        static std::set<uint32_t> down;
        return down;
    }
    static std::vector<uint32_t>& Asked()
    {
        static std::vector<uint32_t> asked;
        return asked;
    }

    // Impulse is what one press adds to the progress speed, and decay is what wears that speed
    // down over time. Tests that do not care about the button get kind 1.
    GrabAttackData Attack(float impulse, float decay, uint32_t button = 1) const
    {
        GrabAttackData data;
        data.mhIntroAnim = kIntro;
        data.mhHoldAnim = kHold;
        data.mhStruggleAnim = kStruggle;
        data.mhEscapeAnim = kEscape;
        data.muiButtonKind = button;
        data.mhEnemy = kEnemy;
        data.mfDecayRate = decay;
        data.mfImpulse = impulse;
        return data;
    }

    // One grabbed frame, the button pressed or not.
    void Frame(bool pressed)
    {
        // The set is emptied first, so a press lasts for one frame only. The input comes from the
        // module, so the frame follows whatever button kind the last Init chose.
        Down().clear();
        if (pressed)
            Down().insert(Grab().GetInput());
        FakeHero::Update(Grab(), Vantor_EnemyGrab::STATE_GRABBED, kDt);
    }

    float LastProgressSent() const
    {
        const auto sent = mWorld.Of(Vantor_EnemyGrab::kMsgGrabProgress);
        // The -1 for "nothing sent" lies outside the range 0 to 1, so a missing message cannot
        // pass for a progress of zero.
        return sent.empty() ? -1.0f : FakeHeroWorld::PayloadAs<float>(sent.back());
    }

    // The module is part of the hero and lives as long as the fixture; loops that test several
    // cases reuse it and start each case with a new Init.
    Vantor_EnemyGrab& Grab() { return mHero->GetEnemyGrab(); }

    FakeHeroWorld mWorld;
    FakeHero mHero;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
};

} // namespace

TEST_F(Vantor_EnemyGrabTest, WithoutPressesTheProgressSinksBackToZeroAndStays)
{
    Grab().Init(Attack(2.0f, 4.0f));
    Frame(true);
    float highest = 0.0f;
    // Twenty frames are two seconds, enough for the single press to run out and the progress to
    // fall all the way back.
    for (int i = 0; i < 20; ++i) {
        Frame(false);
        highest = std::max(highest, Grab().GetProgress());
        EXPECT_GE(Grab().GetProgress(), 0.0f);
    }
    EXPECT_GT(highest, 0.0f);
    EXPECT_FLOAT_EQ(Grab().GetProgress(), 0.0f);
    // The speed is still negative while the progress reads zero, which shows that the progress is
    // held at the floor rather than coming to rest there.
    EXPECT_LT(Grab().GetProgressSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(LastProgressSent(), 0.0f);
    EXPECT_NE(Grab().GetNextState(0), static_cast<uint32_t>(Vantor_EnemyGrab::STATE_ESCAPE));
}

TEST_F(Vantor_EnemyGrabTest, OnePressCarryingPastOneEscapesAtOnceWithTheProgressClamped)
{
    Grab().Init(Attack(50.0f, 1.0f));
    Frame(true);
    // A press changes the speed only after the frame's progress has been moved, so its effect
    // shows one frame later. There 50 * 0.1 gives about 5, far past the end, and the progress is
    // cut to 1 and the escape requested.
    EXPECT_FLOAT_EQ(Grab().GetProgress(), 0.0f);
    Frame(false);
    EXPECT_FLOAT_EQ(Grab().GetProgress(), 1.0f);
    EXPECT_FLOAT_EQ(LastProgressSent(), 1.0f);
    EXPECT_EQ(Grab().GetNextState(0), static_cast<uint32_t>(Vantor_EnemyGrab::STATE_ESCAPE));
}

TEST_F(Vantor_EnemyGrabTest, TheStruggleStandsStillAtTheProgressShareOfItsLength)
{
    // Static because the replacement functions below capture nothing; they are reset by hand since
    // their values would outlast one run of the test.
    static std::vector<float> times;
    static uint32_t pauses = 0;
    times.clear();
    pauses = 0;
    // The whole table is copied and just two functions are replaced, so the other animation calls
    // still reach the fake world.
    APIAnimation animation = *gpAPIAnimation;
    APIAnimation* saved = gpAPIAnimation;
    animation.AnimCueSetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue, float time) {
        if (cue.muiNameCRC == Vantor_EnemyGrab::kModuleCue)
            times.push_back(time);
    };
    animation.AnimCuePause = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue, bool pause) {
        pauses += cue.muiNameCRC == Vantor_EnemyGrab::kModuleCue && pause ? 1 : 0;
    };
    gpAPIAnimation = &animation;
    mWorld.mfAnimDuration = 2.0f;
    // With no decay the numbers are exact: the press sets a speed of 2.5, the next frame moves the
    // progress to 2.5 * 0.1 = 0.25, and a quarter of the 2 second animation is the 0.5 expected
    // below.
    Grab().Init(Attack(2.5f, 0.0f));
    Frame(true);
    Frame(false);
    // Restored before the first ASSERT, which could end the test early and leave the global
    // pointing at a local table.
    gpAPIAnimation = saved;
    EXPECT_FLOAT_EQ(Grab().GetProgress(), 0.25f);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_FLOAT_EQ(times[1], 0.5f);
    EXPECT_EQ(pauses, 2u);
    // The struggle was not playing: it is started again on the module's cue.
    ASSERT_FALSE(mWorld.mPlays.empty());
    EXPECT_EQ(mWorld.mPlays.back().resource, kStruggle);
    EXPECT_EQ(mWorld.mPlays.back().cue, Vantor_EnemyGrab::kModuleCue);
}

TEST_F(Vantor_EnemyGrabTest, EachButtonKindReadsItsInput)
{
    struct Case {
        uint32_t kind;
        uint32_t input;
    };
    // Kind 4 lies past the listed kinds and gives the same input as kind 0.
    for (const Case& c : {Case{0, 79}, Case{1, 80}, Case{2, 53}, Case{3, 81}, Case{4, 79}}) {
        Grab().Init(Attack(1.0f, 1.0f, c.kind));
        EXPECT_EQ(Grab().GetInput(), c.input) << "kind " << c.kind;
        // The log keeps growing across cases, so it is emptied to show that one frame asks for
        // exactly one input.
        Asked().clear();
        Frame(false);
        ASSERT_EQ(Asked().size(), 1u);
        EXPECT_EQ(Asked()[0], c.input) << "kind " << c.kind;
    }
}

TEST_F(Vantor_EnemyGrabTest, ActivationStartsTheGrabAndTellsEnemyAndHero)
{
    GOGameObj* camera = new GOGameObj(Vantor_EnemyGrab::kCameraName, GAMEOBJ_BASE);
    camera->GetHandle();
    camera->flags |= GOGameObj::kFlagsFullyActive;
    gpGameObjMgrPtr->Register(camera);
    gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, Vantor_EnemyGrab::kCameraName, camera->GetHandle());
    // The camera answers the question whether it may register by writing 1 into the byte behind
    // data; the return value alone does not carry that answer.
    mWorld.mAnswers[camera->GetHandle()] = [](uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kMayRegister)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    };
    // A moving hero is needed for the check below to show that activation stops him.
    mWorld.mVelocity = BUVector3(1.0f, 2.0f, 3.0f);
    Grab().Init(Attack(1.0f, 1.0f));
    LogicModuleEnabled_MsgData enabled{nullptr};
    Grab().Activate(enabled);

    EXPECT_EQ(mWorld.Of(Vantor_EnemyGrab::kMsgGrabActivated).size(), 1u);
    EXPECT_EQ(mWorld.Of(Vantor_EnemyGrab::kMsgGrabActivated)[0].to, kEnemy);
    const auto told = mWorld.Of(Vantor_EnemyGrab::kMsgHeroGrabbed);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<uint32_t>(told[0]), Vantor_EnemyGrab::kGrabStarted);
    EXPECT_FLOAT_EQ(mWorld.mVelocity.x, 0.0f);
    EXPECT_EQ(Grab().GetNextState(0), static_cast<uint32_t>(Vantor_EnemyGrab::STATE_WAIT));
    ASSERT_FALSE(mWorld.mPlays.empty());
    EXPECT_EQ(mWorld.mPlays.back().resource, kIntro);
    // The end notice has to be requested, because the end of the intro is what HandleAnimEnd uses
    // to chain the hold animation.
    EXPECT_EQ(mWorld.mPlays.back().flags, AnimCueParams::kNotifyEnd);
    const auto registered = mWorld.Of(CameraMsg::kRegister);
    ASSERT_EQ(registered.size(), 1u);
    const auto request = FakeHeroWorld::PayloadAs<RegisterCamData>(registered[0]);
    EXPECT_EQ(request.muiPriority, Vantor_EnemyGrab::kCameraPriority);
    EXPECT_EQ(request.muiLayer, 0u);
    EXPECT_EQ(request.mhCamera, camera->GetHandle());
}

TEST_F(Vantor_EnemyGrabTest, TheGrabAnimationsFollowOneAnotherOnTheModuleCue)
{
    Grab().Init(Attack(1.0f, 1.0f));
    AnimCueEnd_MsgData introEnd;
    introEnd.muiCueName = Vantor_EnemyGrab::kModuleCue;
    introEnd.muiCue = kIntro;
    EXPECT_EQ(Grab().HandleAnimEnd(&introEnd), 1u);
    // The follow-up is handed back inside the end message itself, not started as a new play. The
    // hold asks for an end notice again, while the struggle after it loops and asks for none.
    EXPECT_EQ(introEnd.muiNextCue, kHold);
    EXPECT_EQ(introEnd.muiFlags, AnimCueParams::kNotifyEnd);
    EXPECT_FLOAT_EQ(introEnd.mfTransitionTime, 0.15f);
    EXPECT_EQ(introEnd.mucTransition, 3);

    AnimCueEnd_MsgData holdEnd;
    holdEnd.muiCueName = Vantor_EnemyGrab::kModuleCue;
    holdEnd.muiCue = kHold;
    Grab().HandleAnimEnd(&holdEnd);
    EXPECT_EQ(holdEnd.muiNextCue, kStruggle);
    EXPECT_EQ(holdEnd.muiFlags, AnimCueParams::kLoop);
    EXPECT_EQ(Grab().GetNextState(0), static_cast<uint32_t>(Vantor_EnemyGrab::STATE_GRABBED));

    // An intro ending once the struggle is pending chains nothing.
    AnimCueEnd_MsgData lateIntro;
    lateIntro.muiCueName = Vantor_EnemyGrab::kModuleCue;
    lateIntro.muiCue = kIntro;
    Grab().HandleAnimEnd(&lateIntro);
    EXPECT_EQ(lateIntro.muiNextCue, kNoResourceHandle);

    AnimCueEnd_MsgData escapeEnd;
    escapeEnd.muiCueName = Vantor_EnemyGrab::kModuleCue;
    escapeEnd.muiCue = kEscape;
    Grab().HandleAnimEnd(&escapeEnd);
    const auto handed = mWorld.Of(kMsgSetMainModule);
    // The end of the escape animation gives control back by sending the hero his ground movement
    // module, checked here by address.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].to, kHeroHandle);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<void*>(handed[0]), static_cast<void*>(&mHero->GetGroundMove()));
}

TEST_F(Vantor_EnemyGrabTest, TheEndMessageSaysWhetherTheGrabKilledTheHero)
{
    struct Case {
        uint32_t health;
        uint32_t expected;
    };
    for (const Case& c : {Case{0, Vantor_EnemyGrab::kMsgGrabEndedByDeath}, Case{40, Vantor_EnemyGrab::kMsgGrabEnded}}) {
        // Both cases share one world and one hero, so the messages are cleared and the hurt flag
        // is lowered each time; otherwise the second case could pass on what the first left
        // behind.
        mWorld.mMessages.clear();
        mHero->GetCombat().SetHurtFlag(false);
        HealthManager::smuiCurrentHealth = c.health;
        Grab().Init(Attack(1.0f, 1.0f));
        LogicModuleDisabled_MsgData disabled{nullptr};
        Grab().Deactivate(disabled);
        EXPECT_EQ(mWorld.Of(c.expected).size(), 1u) << "health " << c.health;
        // The sum proves that the two end messages exclude each other, which the check above alone
        // would not.
        EXPECT_EQ(mWorld.Of(Vantor_EnemyGrab::kMsgGrabEndedByDeath).size() +
                      mWorld.Of(Vantor_EnemyGrab::kMsgGrabEnded).size(),
                  1u);
        const auto told = mWorld.Of(Vantor_EnemyGrab::kMsgHeroGrabbed);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(FakeHeroWorld::PayloadAs<uint32_t>(told[0]), Vantor_EnemyGrab::kGrabOver);
        EXPECT_TRUE(mHero->GetCombat().GetHurtFlag());
    }
}

TEST_F(Vantor_EnemyGrabTest, TheEscapeTellsTheEnemyAndLeavesWhenItsAnimationStops)
{
    Grab().Init(Attack(1.0f, 1.0f));
    FakeHero::Enter(Grab(), Vantor_EnemyGrab::STATE_ESCAPE);
    EXPECT_EQ(mWorld.Of(Vantor_EnemyGrab::kMsgGrabEscaped).size(), 1u);
    EXPECT_EQ(mWorld.mPlays.back().resource, kEscape);
    // The escape animation still counts as playing on the module's cue, so this update must not
    // leave yet. Once the cue is set to no resource, the next update does, even without an end
    // message.
    FakeHero::Update(Grab(), Vantor_EnemyGrab::STATE_ESCAPE, kDt);
    EXPECT_TRUE(mWorld.Of(kMsgSetMainModule).empty());
    mWorld.mPlaying[Vantor_EnemyGrab::kModuleCue] = kNoResourceHandle;
    FakeHero::Update(Grab(), Vantor_EnemyGrab::STATE_ESCAPE, kDt);
    EXPECT_EQ(mWorld.Of(kMsgSetMainModule).size(), 1u);
}

} // namespace Vantor_EnemyGrabTest_cpp
