/*
 * Checks the aerial fall in two ways: its static calculations with plain numbers, and the whole
 * module run on a fake hero. The fixture hooks the animation, curve and input tables, so that
 * fades land in static maps and the pose curve has a known shape. A test fills the parameter block
 * or entry parameters first, then activates the module, steps its state or hands it messages, and
 * reads back the recorded plays, sounds, fades and world values. The static maps outlive a test
 * and are cleared in SetUp.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorAerialFall.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace VantorAerialFallTest_cpp {

namespace {

TEST(VantorAerialFallTest, LeanFollowsTheStickBeyondFifteenDegrees)
{
    // The stick's dot with the hero's right axis, for stick angles from the
    // facing.
    const float at10 = std::sin(10.0f * skfDegToRad);
    // The sines are about 0.174 and 0.342, on either side of the 0.259 of fifteen degrees.
    const float at20 = std::sin(20.0f * skfDegToRad);
    // 0.5 is the upright middle; the two sides lie at 0 and 1.
    EXPECT_EQ(VantorAerialFall::GetLeanTarget(at10), 0.5f);
    EXPECT_EQ(VantorAerialFall::GetLeanTarget(at20), 1.0f);
    EXPECT_EQ(VantorAerialFall::GetLeanTarget(-at20), 0.0f);
    // The step here is 0.2; from 0.9 the same step would pass the target, so the lean stops at 1.
    EXPECT_FLOAT_EQ(VantorAerialFall::MoveLean(0.5f, 1.0f, 1.0f), 0.7f);
    EXPECT_FLOAT_EQ(VantorAerialFall::MoveLean(0.9f, 1.0f, 1.0f), 1.0f);
}

TEST(VantorAerialFallTest, SteerTargetIsCappedAndTheFallIsTerminal)
{
    const BXVector3 velocity(0.0f, -95.0f, 0.0f);
    const BXVector3 steered = VantorAerialFall::GetSteerVelocity(BXVector3(0.0f, 0.0f, 0.0f),
                                                                 BXVector3(2.0f, -3.0f, 0.0f), velocity, 0.1f, 5.0f);
    // Covering 2 units in 0.1 takes a speed of 20, which is above the 5 passed last, so x comes
    // out as 5.
    EXPECT_FLOAT_EQ(steered.x, 5.0f);
    EXPECT_FLOAT_EQ(steered.z, 0.0f);
    // The target's height plays no part in this value: the -95 passed in comes out as the terminal
    // speed.
    EXPECT_FLOAT_EQ(steered.y, VantorAerialFall::kfTerminalSpeed);
}

TEST(VantorAerialFallTest, GravityMovesTowardTheDefaultAtFiftyPerSecond)
{
    // A step is 50 * 0.1 = 5, taken from either side of the default. From -31 a whole step would
    // reach -26, so the value stops at -30.
    EXPECT_FLOAT_EQ(VantorAerialFall::MoveGravity(-55.0f, 0.1f), -50.0f);
    EXPECT_FLOAT_EQ(VantorAerialFall::MoveGravity(0.0f, 0.1f), -5.0f);
    EXPECT_FLOAT_EQ(VantorAerialFall::MoveGravity(-31.0f, 0.1f), -30.0f);
}

} // namespace

namespace {

// This has to be the id the module itself plays on, while the three below just have to agree
// between the parameter block, the curve hook and the checks.
constexpr uint32_t kMainLayer = 0xB37092DC;
constexpr uint32_t kPoseCurve = 0xC0C0;
constexpr uint32_t kStartSound = 0x5A01;
constexpr uint32_t kEndSound = 0x5A02;

// The aerial fall in the recorded world: cues are found under their names,
// blender fades are kept by blender, and the pose curve is y = 2x.
class VantorAerialFallHeroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        smFades.clear();
        smUpdateChildren.clear();
        Aerial().InitAnimHandle();
        gpAPIAnimation->BlenderSetFade = [](GameObjHandle, GetObjParams*, const BlenderGetParams& blender,
                                            const BlenderFadeParams& fade) {
            // Targets are appended, not overwritten, so tests can check how often a blender was
            // faded as well as where to.
            smFades[blender.muiNameCRC].push_back(fade.mfTarget);
            return true;
        };
        gpAPIAnimation->BlenderGetFadeState = [](GameObjHandle, GetObjParams*, const BlenderGetParams& blender,
                                                 BlenderFadeState& state) {
            auto found = smFades.find(blender.muiNameCRC);
            if (found == smFades.end())
                return false;
            // A fade counts as finished at once: current and end are both the last target. A
            // blender that was never faded reports no state.
            state.mfEnd = state.mfCurrent = found->second.back();
            return true;
        };
        gpAPIAnimation->BlenderSetUpdateChildren = [](GameObjHandle, GetObjParams*, const BlenderGetParams& blender,
                                                      unsigned int value) {
            smUpdateChildren[blender.muiNameCRC] = value;
            return true;
        };
        mCurve = {};
        mCurve.FillNotInit();
        // Set after FillNotInit, so this hook is the last one written to the entry. Another curve
        // id reads 0, which would show up as a pose that does not move.
        mCurve.GetYFromXAbs = [](ResourceHandle curve, float x) { return curve == kPoseCurve ? 2.0f * x : 0.0f; };
        mpSavedCurve = gpAPICurve;
        gpAPICurve = &mCurve;
        // The stick rests.
        mInput = {};
        mInput.FillNotInit();
        mpSavedInput = gpAPIInput;
        gpAPIInput = &mInput;
    }
    void TearDown() override
    {
        // The tables are members of the fixture, so the global pointers must go back before it is
        // destroyed.
        gpAPICurve = mpSavedCurve;
        gpAPIInput = mpSavedInput;
    }

    VantorAerialFall& Aerial() { return mHero->GetAerialFall(); }
    void Activate(BaseObject* previous)
    {
        LogicModuleEnabled_MsgData enabled{previous};
        Aerial().Activate(enabled);
        // The state is put in place by hand; a test that needs what happens on entering it calls
        // FakeHero::Enter as well.
        FakeHero::SetState(Aerial(), VantorAerialFall::kStateFall);
    }
    void Deactivate()
    {
        LogicModuleDisabled_MsgData disabled{nullptr};
        Aerial().Deactivate(disabled);
    }
    // Writes the module's parameters and has to come before Activate. An endSound of 0xFFFFFFFF
    // means there is none.
    void Block(uint32_t endSound)
    {
        std::vector<uint8_t>& block = mWorld.AddBlock(VantorAerialFall::kParamsName, 32);
        FakeHeroWorld::Set<uint32_t>(block, VantorAerialFall::kStartActionsOffset, 0);
        FakeHeroWorld::Set<uint32_t>(block, VantorAerialFall::kEndActionsOffset, 0);
        FakeHeroWorld::Set<uint32_t>(block, VantorAerialFall::kStartSoundOffset, kStartSound);
        FakeHeroWorld::Set<uint32_t>(block, VantorAerialFall::kPoseCurveOffset, kPoseCurve);
        FakeHeroWorld::Set<uint32_t>(block, VantorAerialFall::kEndSoundOffset, endSound);
    }
    size_t PlaysOn(uint32_t layer, uint32_t flags) const
    {
        size_t count = 0;
        // The layer is compared with the recorded cue, and the flags must be equal, not merely
        // contained: a play with 0x1A does not count as one with 0x0A.
        for (const FakeHeroWorld::Play& play : mWorld.mPlays)
            count += play.cue == layer && play.flags == flags ? 1 : 0;
        return count;
    }

    // Static, so that the hooks, which capture nothing, can reach them.
    static inline std::map<uint32_t, std::vector<float>> smFades;
    static inline std::map<uint32_t, unsigned int> smUpdateChildren;

    FakeHeroWorld mWorld;
    FakeHero mHero;
    APICurve mCurve;
    APICurve* mpSavedCurve = nullptr;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
};

TEST_F(VantorAerialFallHeroTest, WithoutAnIntroThePoseStartsAtOnce)
{
    Activate(nullptr);
    // The body cue on the main layer (aligned: nothing played there
    // before), the six parts on their layers, the pose eased in from 0 and
    // the lean blenders driving their children.
    EXPECT_EQ(PlaysOn(kMainLayer, 0x0A), 1u);
    for (const auto& part : VantorAerialFall::kaBlendParts)
        EXPECT_EQ(PlaysOn(part[1], 0x101), 1u) << part[1];
    ASSERT_EQ(smFades[VantorAerialFall::kBlenderPose].size(), 1u);
    EXPECT_EQ(smFades[VantorAerialFall::kBlenderPose][0], 0.0f);
    EXPECT_EQ(smUpdateChildren[VantorAerialFall::kBlenderLeanA], 0xFFu);
    EXPECT_EQ(smUpdateChildren[VantorAerialFall::kBlenderLeanB], 0xFFu);
    // The lean starts in the middle, the same value GetLeanTarget gives for a stick near the
    // facing.
    EXPECT_EQ(Aerial().GetLean(), 0.5f);
}

TEST_F(VantorAerialFallHeroTest, PoseFollowsItsCurveUntilFullAndTheLeanBlendersFollowTheLean)
{
    Block(0xFFFFFFFFu);
    Activate(nullptr);
    FakeHero::Update(Aerial(), VantorAerialFall::kStateFall, 0.1f);
    FakeHero::Update(Aerial(), VantorAerialFall::kStateFall, 0.2f);
    // The reference stays good while later fades are added, since a map does not move its entries.
    const std::vector<float>& pose = smFades[VantorAerialFall::kBlenderPose];
    ASSERT_EQ(pose.size(), 3u);
    // The curve is read at the time since the start, not at the step: 0.1 gives 0.2, then 0.1 +
    // 0.2 = 0.3 gives 0.6, and 0.6 gives 1.2.
    EXPECT_FLOAT_EQ(pose[1], 0.2f);
    EXPECT_FLOAT_EQ(pose[2], 0.6f);
    FakeHero::Update(Aerial(), VantorAerialFall::kStateFall, 0.3f);
    EXPECT_FLOAT_EQ(pose.back(), 1.2f);
    // Full: the pose stays.
    FakeHero::Update(Aerial(), VantorAerialFall::kStateFall, 0.3f);
    // One target from the activation and three from the updates; the fourth update adds none, as
    // 1.2 was already past full.
    EXPECT_EQ(pose.size(), 4u);
    EXPECT_EQ(smFades[VantorAerialFall::kBlenderLeanA].back(), 0.5f);
    EXPECT_EQ(smFades[VantorAerialFall::kBlenderLeanB].back(), 0.5f);
}

TEST_F(VantorAerialFallHeroTest, IntroOfTheModuleBeforePlaysFirstThenThePose)
{
    // A value that is neither 0 nor the default, so that both later changes of gravity can be
    // seen.
    mWorld.mParams.gravity = BUVector3(0.0f, -55.0f, 0.0f);
    Aerial().GetEntryParams().mbIntroRootMotion = 1;
    Activate(&mHero->GetJump());
    EXPECT_EQ(PlaysOn(kMainLayer, 0x1A), 1u);
    // The pose has to wait while the intro plays.
    EXPECT_EQ(PlaysOn(kMainLayer, 0x0A), 0u);
    EXPECT_EQ(mWorld.muiContext, 7u);
    EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f);

    // Another cue's end is not the intro's.
    AnimCueEnd_MsgData other;
    other.muiCue = 0x999;
    // 0 tells that the message was not taken, and the intro goes on.
    EXPECT_EQ(Aerial().HandleAnimEnd(&other), 0u);
    AnimCueEnd_MsgData end;
    end.muiCue = VantorJump::kCueAerialFallIntro;
    EXPECT_EQ(Aerial().HandleAnimEnd(&end), 1u);
    EXPECT_EQ(mWorld.muiContext, 6u);
    EXPECT_EQ(mWorld.mParams.gravity.y, VantorAerialFall::kfDefaultGravity);
    // The end of the intro does not start the pose itself but posts a message for it, which the
    // test then delivers by hand.
    const auto posted = mWorld.Of(VantorAerialFall::kMsgStartBlends);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].posted);
    EXPECT_EQ(Aerial().HandleMessageWhenActive(VantorAerialFall::kMsgStartBlends, nullptr), 1u);
    // Blended in now, not aligned.
    EXPECT_EQ(PlaysOn(kMainLayer, 0x08), 1u);
}

TEST_F(VantorAerialFallHeroTest, NoIntroFlagWinsOverTheModuleBefore)
{
    Aerial().GetEntryParams().mbNoIntro = 1;
    // Without easing, the pose is set straight to 1 instead of starting from 0.
    Aerial().GetEntryParams().mbEaseIntoPose = 0;
    Activate(&mHero->GetJump());
    EXPECT_EQ(PlaysOn(kMainLayer, 0x1A), 0u);
    EXPECT_EQ(PlaysOn(kMainLayer, 0x0A), 1u);
    EXPECT_EQ(smFades[VantorAerialFall::kBlenderPose].back(), 1.0f);
    Deactivate();
    // The entry parameters hold for one activation: the end puts them back, so the next fall does
    // not inherit them.
    EXPECT_EQ(Aerial().GetEntryParams().mbNoIntro, 0);
    EXPECT_EQ(Aerial().GetEntryParams().mbEaseIntoPose, 1);
}

TEST_F(VantorAerialFallHeroTest, StartSoundLoopsUntilTheEnd)
{
    struct Case {
        uint32_t endSound;
        size_t sounds;
        size_t stopped;
    };
    // With an end sound it plays instead of the loop being stopped.
    const Case cases[] = {{0xFFFFFFFFu, 1, 1}, {kEndSound, 2, 0}};
    for (const Case& c : cases) {
        // Both cases share one world, so the records of the first must not count in the second.
        mWorld.mSounds.clear();
        mWorld.mStopped.clear();
        Block(c.endSound);
        Activate(nullptr);
        ASSERT_EQ(mWorld.mSounds.size(), 1u);
        EXPECT_EQ(mWorld.mSounds[0].event, kStartSound);
        Deactivate();
        // Without an end sound the start sound stays the single one played and is stopped once;
        // with one there are two sounds and no stop.
        EXPECT_EQ(mWorld.mSounds.size(), c.sounds) << c.endSound;
        EXPECT_EQ(mWorld.mStopped.size(), c.stopped) << c.endSound;
        // The loop is forgotten: a second end stops nothing.
        Deactivate();
        EXPECT_EQ(mWorld.mStopped.size(), c.stopped) << c.endSound;
    }
}

TEST_F(VantorAerialFallHeroTest, SteerTargetIsACopyAndDropsWhenItsObjectGoes)
{
    Activate(nullptr);
    {
        PositionHelper sent(BXVector3(2.0f, -3.0f, 0.0f));
        Aerial().HandleMessage(VantorAerialFall::kMsgSteerTarget, &sent);
        // Changing the sent helper afterwards, and then letting it go out of scope, shows that the
        // module does not point back to it: x stays 2, not 50.
        sent.Init(BXVector3(50.0f, 0.0f, 0.0f));
    }
    EXPECT_EQ(Aerial().GetSteerTarget().GetPos().x, 2.0f);

    // A target on an object that no longer exists: the hero steers by the
    // stick again instead of toward wherever a missing object reads.
    const PositionHelper onObject(0x7777, nullptr, Enums::POSITIONOFFSET_WORLD, nullptr);
    Aerial().HandleMessage(VantorAerialFall::kMsgSteerTarget, const_cast<PositionHelper*>(&onObject));
    // The hero falls straight down, so a sideways speed after the update could come from steering
    // alone.
    mWorld.mVelocity = BUVector3(0.0f, -5.0f, 0.0f);
    PSRedirector_Base_MsgData pre;
    pre.step = 0.1f;
    Aerial().HandlePhysicPreUpdate(&pre);
    // FLT_MAX in the position marks that no steer target is held.
    EXPECT_EQ(Aerial().GetSteerTarget().GetPos().x, FLT_MAX);
    EXPECT_EQ(mWorld.mVelocity.x, 0.0f);
    EXPECT_EQ(mWorld.mVelocity.z, 0.0f);
}

TEST_F(VantorAerialFallHeroTest, NoPredictionWhileALandingTargetIsHeld)
{
    // Nothing in the way: the prediction takes the aerial fall, unless
    // magnetism holds a landing target.
    EXPECT_TRUE(Aerial().CheckAerialFall());
    EXPECT_EQ(mHero.NextMain(), &Aerial());
    // Cleared, or the module left by the first check would still be there and hide that the second
    // one requested nothing.
    mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
    ASSERT_TRUE(mHero.GiveLandingTarget());
    EXPECT_FALSE(Aerial().CheckAerialFall());
    EXPECT_EQ(mHero.NextMain(), nullptr);
}

TEST_F(VantorAerialFallHeroTest, FallSteersMoreAndMoreLikeTheSwing)
{
    constexpr uint32_t kSwingAirControl = 0xA1C0;
    constexpr uint32_t kBlockSize = 44;
    std::vector<uint8_t>& air = mWorld.AddBlock(kSwingAirControl, kBlockSize);
    // The air control block is added once. The swing's block merely holds its name, so the module
    // has to follow that name to find the speed of 50.
    FakeHeroWorld::Set<float>(air, 12, 50.0f);
    struct Case {
        bool swingBlock;
        float maxSpeed;
    };
    // The default 30 moves toward 50 at 0.3 x 50 per second; without the
    // swing's block the air control stays.
    const Case cases[] = {{true, 31.5f}, {false, 30.0f}};
    for (const Case& c : cases) {
        // Removes the swing's block left by the case before, so that the second case really runs
        // without one.
        mWorld.mBlocks.erase(VantorWebSwing::kArgsName);
        if (c.swingBlock)
            FakeHeroWorld::Set<uint32_t>(mWorld.AddBlock(VantorWebSwing::kArgsName, kBlockSize),
                                         VantorWebSwing::kAirControlNameOffset, kSwingAirControl);
        mHero->GetWebSwing().SetWebswingMode(VantorWebSwing::MODE_DEFAULT);
        // Set to another value first, so the 6 below proves that entering the state wrote it.
        EmotionMatrixData::sActionCurrent = 0;
        Activate(nullptr);
        FakeHero::Enter(Aerial(), VantorAerialFall::kStateFall);
        EXPECT_EQ(EmotionMatrixData::sActionCurrent, 6);
        // Back to the defaults after activation, so each case starts from 30 and the 31.5 of the
        // first does not carry over.
        mHero->GetAirControl() = AirControlHelper();
        FakeHero::Update(Aerial(), VantorAerialFall::kStateFall, 0.1f);
        // One update of 0.1 adds 0.3 * 50 * 0.1 = 1.5 to the 30.
        EXPECT_NEAR(mHero->GetAirControl().mfMaxSpeed, c.maxSpeed, 1e-4f) << c.swingBlock;
        Deactivate();
    }
}

} // namespace

} // namespace VantorAerialFallTest_cpp
