/*
 * Checks how a custom hit is turned into a launch, a loop and a landing. The record is sent to the
 * hero's general hurt module, which books the damage and, unless the hero is dying, makes the
 * custom hurt module the next one. The tests then activate that module and feed it timer messages,
 * animation ends and updates by hand. The fake world records velocities, plays and collision flag
 * changes for the checks.
 */
#include "Gamelogic/BaseVantor/PC/VantorHurtCustom.h"

#include <gtest/gtest.h>

#include "Engine/GameObj/GOTimer.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"

namespace VantorHurtCustomTest_cpp {

namespace {

// Three distinct handles, so that the handle playing on the custom cue tells which phase the
// module is in.
constexpr ResourceHandle kLaunch = 0x1A;
constexpr ResourceHandle kLoop = 0x1B;
constexpr ResourceHandle kLanding = 0x1C;
constexpr uint32_t kCustomCue = 0xA1701AA3;

class VantorHurtCustomTest : public ::testing::Test {
protected:
    // The hurt modules find their contact effect.
    void SetUp() override
    {
        mHero->GetHurt().HandleMessage(VantorModule::kMsgInitVFX, nullptr);
        Custom().HandleMessage(VantorModule::kMsgInitVFX, nullptr);
    }

    VantorHurtCustom& Custom() { return mHero->GetHurtCustom(); }

    VNCustomHitData Record(float speed, uint32_t flags)
    {
        // The direction is a level unit vector along x, so the launch velocity's x should equal
        // the speed passed in.
        VNCustomHitData data;
        data.mHit.damage = 7;
        data.mHit.direction = BXVector3(1.0f, 0.0f, 0.0f);
        data.mfLaunchSpeed = speed;
        data.mhLaunchAnim = kLaunch;
        data.mhLoopAnim = kLoop;
        data.mhLandingAnim = kLanding;
        data.muiNoCRFlags = flags;
        return data;
    }
    uint32_t SendCustomHit(VNCustomHitData data)
    {
        return mHero->GetHurt().HandleMessage(VantorHurt::kMsgCustomHit, &data);
    }
    // Call after SendCustomHit, which hands over the record that the launch is built from.
    void Start()
    {
        LogicModuleEnabled_MsgData enabled{nullptr};
        Custom().Activate(enabled);
        FakeHero::Enter(Custom(), VantorHurtCustom::STATE_HURT);
    }
    void FireCollisionTimer()
    {
        GOTimer::Message timer{0, VantorHurtCustom::TIMER_COLLISION_FLAGS, 0.25f, 0, 0};
        EXPECT_EQ(Custom().HandleMessage(GOTimer::kMsgTimerFired, &timer), 1u);
    }
    void EndAnim(ResourceHandle anim)
    {
        AnimCueEnd_MsgData end;
        end.muiCue = anim;
        Custom().HandleAnimEnd(&end);
    }

    // Members are built in this order: the contact effect is added through the world, and both
    // exist before the hero is created.
    FakeHeroWorld mWorld;
    GameObjHandle mhContactEffect = mWorld.AddHurtContactEffect();
    FakeHero mHero;
};

} // namespace

TEST_F(VantorHurtCustomTest, CustomHitWhileDyingBooksTheDamageAndPlaysNothing)
{
    // With death as the running module the hit is still answered with 1 and its 7 damage booked,
    // but no module change, effect or blur follows.
    mHero.Run(&mHero->GetDeath());
    EXPECT_EQ(SendCustomHit(Record(20.0f, 1)), 1u);
    EXPECT_EQ(mWorld.InflictedDamage(), std::vector<uint32_t>{7});
    EXPECT_EQ(mHero.NextMain(), nullptr);
    EXPECT_TRUE(mWorld.mEffects.empty());
    EXPECT_TRUE(mWorld.Of(VantorHurt::kMsgBlur).empty());
}

TEST_F(VantorHurtCustomTest, CustomHitLaunchesTheHeroAlongTheFlattenedDirection)
{
    EXPECT_EQ(SendCustomHit(Record(20.0f, 1)), 1u);
    EXPECT_EQ(mHero.NextMain(), &Custom());
    Start();
    ASSERT_FALSE(mWorld.mVelocitySets.empty());
    EXPECT_FLOAT_EQ(mWorld.mVelocitySets.back().x, 20.0f);
    EXPECT_EQ(mWorld.mPlaying[kCustomCue], kLaunch);
    // Of the two lowest context bits, the launch leaves bit 1 set and bit 0 clear.
    EXPECT_EQ(mWorld.muiContext & 0x3, 0x2u);
}

// The overlay plays on the hero's main layer; the launch plays inside the
// tree it started, so the hero's next play there ends it with the tree.
TEST_F(VantorHurtCustomTest, TheLaunchPlaysInsideTheTreeTheOverlayStarted)
{
    constexpr AnimTreeHandle kOverlayTree = 0x66;
    Custom().InitAnimHandle();
    // The fake world returns this handle for plays, so it must be set before Start for the launch
    // to receive it as its tree.
    mWorld.muiPlayAnswer = kOverlayTree;
    SendCustomHit(Record(20.0f, 1));
    Start();
    ASSERT_GE(mWorld.mPlays.size(), 2u);
    const FakeHeroWorld::Play& overlay = mWorld.mPlays[mWorld.mPlays.size() - 2];
    EXPECT_EQ(overlay.cue, VantorHurtHelper::kHeroMainCue);
    EXPECT_EQ(overlay.resource, VantorHurt::kOverlayName);
    const FakeHeroWorld::Play& launch = mWorld.mPlays.back();
    EXPECT_EQ(launch.cue, kCustomCue);
    EXPECT_EQ(launch.resource, kLaunch);
    EXPECT_EQ(launch.tree, kOverlayTree);
}

TEST_F(VantorHurtCustomTest, NoneFlagsLeaveTheBodyPrimitiveAlone)
{
    SendCustomHit(Record(20.0f, VNCustomHitData::kNoCRFlagsNone));
    Start();
    FireCollisionTimer();
    (Custom().*(Custom().GetStateEntry(0)->mExit))(BaseObject::kNoState);
    // Counts changes instead of comparing flags, because setting and then clearing them would
    // leave the same value behind.
    EXPECT_EQ(mWorld.muiNoCRChanges, 0u);
}

TEST_F(VantorHurtCustomTest, CollisionFlagsGoAQuarterSecondAfterTheLaunchAndAgainOnExit)
{
    SendCustomHit(Record(20.0f, 0x40));
    Start();
    EXPECT_EQ(mWorld.muiNoCRFlags, 0x40u);
    FireCollisionTimer();
    EXPECT_EQ(mWorld.muiNoCRFlags, 0u);
    (Custom().*(Custom().GetStateEntry(0)->mExit))(BaseObject::kNoState);
    EXPECT_EQ(mWorld.muiNoCRFlags, 0u);
    // The launch sets 0x40, the timer clears it, and the exit clears it once more even though it
    // is already zero. That last clear covers a state left before the timer fires.
    EXPECT_EQ(mWorld.muiNoCRChanges, 3u);
}

TEST_F(VantorHurtCustomTest, ZeroLaunchSpeedDropsTheHeroAndLandsAsSoonAsTheLoopPlays)
{
    SendCustomHit(Record(0.0f, 1));
    Start();
    EXPECT_FLOAT_EQ(mWorld.mVelocity.x, 0.0f);
    // The end of the launch only starts the loop. The landing is picked by the next update, and
    // its end hands the hero back to ground movement.
    EndAnim(kLaunch);
    EXPECT_EQ(mWorld.mPlaying[kCustomCue], kLoop);
    FakeHero::Update(Custom(), VantorHurtCustom::STATE_HURT, 0.016f);
    EXPECT_EQ(mWorld.mPlaying[kCustomCue], kLanding);
    EndAnim(kLanding);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
}

} // namespace VantorHurtCustomTest_cpp
