/*
 * Feeds hits to the hurt module and its helper and compares damage, chosen reaction, animation
 * plays and messages with worked tables. The first tests call small calculations directly: damage
 * scaling, direction class, flattened push direction and resistance factor. The later ones go
 * through HandleMessage on a fake hero: a hit is booked and queues the next module, Enter then
 * plays that state's animations, and HandleAnimEnd moves the reaction on. A FakeHeroWorld records
 * what the module sends and plays, and has to exist before the hero that uses it. Upgrades, health
 * and player data are static, so tests set them directly and loops put shared state back between
 * cases.
 */
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

#include "Engine/GameObj/GOGameObj.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "FakeLedges.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VNShockwaveHurtData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace VantorHurtTest_cpp {

namespace {

// Large enough for the eight floats the resistance test writes at offsets 12 to 40, the last of
// which ends at byte 44.
constexpr uint32_t kResistanceSize = 48;

// Supplies the world alone, for tests that need no hero or build one themselves.
class VantorHurtTest : public ::testing::Test {
protected:
    FakeHeroWorld mWorld;
};

// The rows are the world axes, so a direction in a test table reads directly as right (x), up (y)
// and ahead (z).
BXMatrix3 FacingPlusZ()
{
    BXMatrix3 ori;
    ori.SetRow(BXMatrix3::kRightRow, BXVector3(1.0f, 0.0f, 0.0f));
    ori.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    ori.SetRow(BXMatrix3::kAtRow, BXVector3(0.0f, 0.0f, 1.0f));
    return ori;
}

} // namespace

// The hurt's play-and-move hands the new frame to the camera that follows
// the hero (it answers his handle), not to one that happens to answer the
// number of his tree.
TEST_F(VantorHurtTest, PlayAndMoveTellsTheCameraFollowingTheHero)
{
    // The positive round below holds only while this is the handle the fake hero answers to.
    constexpr GameObjHandle kHeroHandle = 0x4E07;
    constexpr GameObjHandle kCameraManager = 0xCA10;
    constexpr GameObjHandle kActiveCamera = 0xCA11;
    constexpr GameObjHandle kSecondCamera = 0xCA12;
    FakeHero hero;
    // His tree on his own object, as when he runs.
    hero->GetAnimTree() = AnimTreeHelper(AnimTreeHelper::kOwnTree, kHeroHandle);
    // Read after the tree has been assigned, because this number is what the second round uses as
    // the wrong anchor.
    const GameObjHandle tree = hero->GetAnimTree().GetTree();
    PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
    // The size goes with the message id so that the recorded payload can be read back as this
    // struct at the end of the loop.
    mWorld.mSendSizes[CameraMsg::kApplyPlayAndMove] = sizeof(ApplyPlayAndMove_MsgData);
    // The manager answers by writing a handle through the data pointer. It names two cameras, the
    // active one and the source of a running transition, and both have to be told.
    mWorld.mAnswers[kCameraManager] = [](uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kGetActiveCamHandle)
            *static_cast<GameObjHandle*>(data) = kActiveCamera;
        if (id == CameraMsg::kGetTransitionSource)
            *static_cast<GameObjHandle*>(data) = kSecondCamera;
        return 1;
    };
    // The first round anchors the active camera to the hero and expects two messages; the second
    // anchors it to the tree number and expects none.
    for (const GameObjHandle anchor : {kHeroHandle, tree}) {
        // The anchor is captured by value because the world keeps this function beyond the loop
        // variable's round.
        mWorld.mAnswers[kActiveCamera] = [anchor](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetAnchor)
                *static_cast<GameObjHandle*>(data) = anchor;
            return 1;
        };
        // Without this the tree round would still find the two messages of the hero round.
        mWorld.mMessages.clear();
        VantorHurtHelper::ApplyPlayAndMoveToCameras(*hero, BXVector3(1.0f, 0.0f, 2.0f), FacingPlusZ());
        const auto told = mWorld.Of(CameraMsg::kApplyPlayAndMove);
        // Silence is the whole expectation for the tree anchor, so the checks on the two receivers
        // are skipped.
        if (anchor != kHeroHandle) {
            EXPECT_TRUE(told.empty()) << "camera answering the tree " << tree;
            continue;
        }
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0].to, kActiveCamera);
        EXPECT_EQ(told[1].to, kSecondCamera);
        // The z of the position passed in comes back in the payload, which shows that the new
        // place is sent and not just a notice.
        EXPECT_EQ(FakeHeroWorld::PayloadAs<ApplyPlayAndMove_MsgData>(told[0]).mTarget.z, 2.0f);
    }
    // The player record is static and outlives this test, so the made-up manager is taken out
    // again.
    PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
}

// Converting a float outside the range of uint32_t is undefined in C++, so the scaling has to
// clamp first. 10 x -2 would be -20 and gives 0, NaN gives 0 as well, and 4000000000 x 2 lies
// above 4294967295 and gives that maximum.
TEST_F(VantorHurtTest, DamageScaledByABadFactorStaysInsideTheCounter)
{
    struct Case {
        uint32_t damage;
        float factor;
        uint32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c :
         {Case{10, 1.5f, 15}, Case{10, 0.0f, 0}, Case{10, -2.0f, 0}, Case{10, nan, 0},
          Case{4000000000u, 2.0f, 0xFFFFFFFFu}, Case{10, std::numeric_limits<float>::infinity(), 0xFFFFFFFFu}})
        EXPECT_EQ(VantorHurt::ScaleDamage(c.damage, c.factor), c.expected) << c.damage << " x " << c.factor;
}

// The class is an index into both animation tables, so the order of the tables and the numbering
// of the classes must change together. A direction along the facing is class 1, against it 0, to
// the right 2 and to the left 3.
TEST_F(VantorHurtTest, DirectionClassPicksTheFlinchAnimationBySide)
{
    struct Case {
        BXVector3 direction;
        uint32_t cls;
        uint8_t generic;
        uint8_t bullet;
    };
    // The last case is a diagonal: its part along z (0.7) is larger than its part along x (0.6),
    // so it counts as class 1 and not as a side. In these rows the bullet animation is the generic
    // one plus 4.
    for (const Case& c : {Case{{0, 0, 1}, 1, 3, 7}, Case{{0, 0, -1}, 0, 0, 4}, Case{{1, 0, 0}, 2, 1, 5},
                          Case{{-1, 0, 0}, 3, 2, 6}, Case{{0.6f, 0, 0.7f}, 1, 3, 7}}) {
        const uint32_t cls = VantorHurt::GetDirectionClass(c.direction, FacingPlusZ());
        EXPECT_EQ(cls, c.cls);
        EXPECT_EQ(VantorHurt::skmuiGenericAnim[cls], c.generic);
        EXPECT_EQ(VantorHurt::skmuiBulletAnim[cls], c.bullet);
    }
}

// The height is dropped before normalising, so a vertical or zero direction leaves nothing to
// divide by and falls back to +z.
TEST_F(VantorHurtTest, HitFromStraightAboveOrWithoutDirectionPushesAlongPlusZ)
{
    // The third direction keeps 1e-9 in x, which has to count as no direction; normalising it
    // would push fully along +x.
    for (const BXVector3& direction : {BXVector3(0, -1, 0), BXVector3(0, 0, 0), BXVector3(1e-9f, 5, 0)}) {
        const BXVector3 flat = VantorHurtHelper::FlatOrForward(direction);
        EXPECT_FLOAT_EQ(flat.x, 0.0f);
        EXPECT_FLOAT_EQ(flat.y, 0.0f);
        EXPECT_FLOAT_EQ(flat.z, 1.0f);
    }
    // Without its height this is (3, 0, 4), of length 5, which gives 0.6 and 0.8.
    const BXVector3 flat = VantorHurtHelper::FlatOrForward(BXVector3(3, 7, 4));
    EXPECT_FLOAT_EQ(flat.x, 0.6f);
    EXPECT_FLOAT_EQ(flat.z, 0.8f);
}

// Type and element select which upgrade bits count, and the highest of those that is set supplies
// the factor. With none of them set the damage stays at 100.
TEST_F(VantorHurtTest, ResistanceFactorComesFromTheHighestUpgradeUnlocked)
{
    std::vector<uint8_t>& block = mWorld.AddBlock(VantorHurt::kResistanceBlockName, kResistanceSize);
    // Each factor is its own offset divided by 100, so 100 damage comes out as the offset that was
    // read: a result of 32 means the float at offset 32.
    for (uint32_t offset = 12; offset <= 40; offset += 4)
        FakeHeroWorld::Set<float>(block, offset, static_cast<float>(offset) / 100.0f);
    VantorHurt hurt;
    struct Case {
        uint32_t type;
        uint32_t element;
        uint32_t upgrades;
        // Either the offset of the factor used, or 100 when no factor applies. For type 0 and
        // element 2, bits 1 and 2 together give 32 and bit 1 alone gives 28, while type 0 with
        // element 3 ignores bits 7 and 8.
        uint32_t expected;
    };
    // upgrades: a bit per resistance level unlocked.
    for (const Case& c :
         {Case{0, 2, 0x6, 32}, Case{0, 2, 0x2, 28}, Case{0, 2, 0x0, 100}, Case{7, 0, 0x18, 24}, Case{7, 3, 0x08, 20},
          Case{10, 0, 0x20, 36}, Case{0, 0, 0x180, 16}, Case{0, 0, 0x80, 12}, Case{0, 3, 0x180, 100}}) {
        // Unlocked upgrades are static and are added with |= below, so each case has to start from
        // empty save data.
        UpgradeManager::SetLoadedData(UpgradeManagerSaveData{});
        for (uint32_t level = 0; level < 16; ++level)
            if ((c.upgrades & (1u << level)) != 0)
                UpgradeManager::smuiWebTechUpgradesUnlocked |= 1u << level;
        EXPECT_EQ(hurt.CheckResistanceUpgradeModifyDamageValue(100, c.type, c.element), c.expected)
            << "type " << c.type << " element " << c.element;
    }
}

// The same type, element and bit 2 take 100 down to 32 when the block exists. Without the block
// there is no factor to read and the damage passes through unchanged.
TEST_F(VantorHurtTest, MissingResistanceBlockLeavesTheDamage)
{
    UpgradeManager::smuiWebTechUpgradesUnlocked |= 1u << 2;
    VantorHurt hurt;
    EXPECT_EQ(hurt.CheckResistanceUpgradeModifyDamageValue(100, 0, 2), 100u);
}

namespace {

// Members are built in declaration order: the world, then the contact effect registered in it,
// then the hero. SetUp sends the effects message after that, when the effect can already be found.
class VantorHurtHeroTest : public ::testing::Test {
protected:
    // The hurt module finds its contact effect.
    void SetUp() override { Hurt().HandleMessage(VantorModule::kMsgInitVFX, nullptr); }

    VantorHurt& Hurt() { return mHero->GetHurt(); }

    // The default direction runs along the hero's facing, which selects the front flinch. Fields
    // not set here keep the defaults of HitData.
    HitData Hit(uint32_t type, int32_t damage, BXVector3 direction = BXVector3(0.0f, 0.0f, 1.0f))
    {
        HitData hit;
        hit.type = type;
        hit.damage = damage;
        hit.direction = direction;
        return hit;
    }
    // The hit is taken by value, so anything the module writes through the pointer stays in this
    // copy and a test can send the same hit twice.
    uint32_t Send(HitData hit) { return Hurt().HandleMessage(VantorHurt::kMsgHit, &hit); }
    size_t Blurs() const { return mWorld.Of(VantorHurt::kMsgBlur).size(); }

    FakeHeroWorld mWorld;
    // Has to stay below mWorld, because its initialiser calls into it.
    GameObjHandle mhContactEffect = mWorld.AddHurtContactEffect();
    FakeHero mHero;
};

} // namespace

// One accepted hit has several results at once: the module is queued for the main slot, the state
// and animation are chosen, and damage, effect and blur each happen once. Animation 3 is the
// generic entry of direction class 1.
TEST_F(VantorHurtHeroTest, HitFromTheFrontTakesTheHeroIntoTheFrontFlinch)
{
    EXPECT_EQ(Send(Hit(0, 12, BXVector3(0.0f, 0.0f, 1.0f))), 1u);
    EXPECT_EQ(mHero.NextMain(), &Hurt());
    EXPECT_EQ(Hurt().GetHurtNextState(), static_cast<uint32_t>(VantorHurt::VNHURT_GENERIC));
    EXPECT_EQ(Hurt().GetAnimToPlay(), 3);
    EXPECT_EQ(mWorld.InflictedDamage(), std::vector<uint32_t>{12});
    ASSERT_EQ(mWorld.mEffects.size(), 1u);
    EXPECT_EQ(mWorld.mEffects[0].muiEffect, mhContactEffect);
    EXPECT_EQ(Blurs(), 1u);
}

// The hit type decides the reaction here; the direction is the same as for a front flinch.
TEST_F(VantorHurtHeroTest, KnockBackHitChoosesTheKnockBackReaction)
{
    EXPECT_EQ(Send(Hit(VantorHurt::HIT_KNOCKBACK, 30)), 1u);
    EXPECT_EQ(mHero.NextMain(), &Hurt());
    EXPECT_EQ(Hurt().GetHurtNextState(), static_cast<uint32_t>(VantorHurt::VNHURT_KNOCKBACK));
}

// A refused hit returns 0, books no damage and queues no module. All three are checked, because a
// hit that returned 0 but was still booked would cost health.
TEST_F(VantorHurtHeroTest, HitsRefusedBeforeProcessingChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(FakeHero&, VantorHurt&)> arrange;
    };
    // Each entry changes one condition on an otherwise ready hero, so the refusal can be put down
    // to that condition. Combat flags of 0 and of 0x3 are both refused.
    const Case cases[] = {
        {"during knock-back",
         [](FakeHero&, VantorHurt& hurt) { FakeHero::SetState(hurt, VantorHurt::VNHURT_KNOCKBACK); }},
        {"at zero health", [](FakeHero&, VantorHurt&) { HealthManager::smuiCurrentHealth = 0; }},
        {"out of combat", [](FakeHero&, VantorHurt&) { PlayerData::smHeroCombatStateFlags = 0; }},
        {"while hurt is off", [](FakeHero&, VantorHurt&) { PlayerData::smHeroCombatStateFlags = 0x3; }},
        {"in a grab", [](FakeHero& hero, VantorHurt&) { hero.Run(&hero->GetEnemyGrab()); }},
    };
    for (const Case& c : cases) {
        // Every case gets its own world and hero so that state set by one cannot cause the refusal
        // of the next. The hero is declared second and is therefore destroyed before the world he
        // uses.
        FakeHeroWorld world;
        FakeHero hero;
        c.arrange(hero, hero->GetHurt());
        HitData hit = Hit(0, 10);
        EXPECT_EQ(hero->GetHurt().HandleMessage(VantorHurt::kMsgHit, &hit), 0u) << c.name;
        EXPECT_TRUE(world.InflictedDamage().empty()) << c.name;
        EXPECT_EQ(hero.NextMain(), nullptr) << c.name;
    }
}

// A list holding one 0 differs from an empty list: the hit is processed and booked even though it
// costs nothing.
TEST_F(VantorHurtHeroTest, ZeroDamageStillBooksZero)
{
    EXPECT_EQ(Send(Hit(0, 0)), 1u);
    EXPECT_EQ(mWorld.InflictedDamage(), std::vector<uint32_t>{0});
}

// The grant takes effect after the hit that carries it, so the first is booked and the second
// refused. No update runs between the two sends, so no time passes in which the grant could end.
TEST_F(VantorHurtHeroTest, InvincibilityGrantedByAHitRefusesTheNext)
{
    HitData hit = Hit(0, 10);
    hit.invincibility = {0x4, 1.5f};
    EXPECT_EQ(Send(hit), 1u);
    EXPECT_EQ(Send(hit), 0u);
    EXPECT_EQ(mWorld.InflictedDamage().size(), 1u);
}

// Both hits are booked, but only the one during the flinch forces a transition. The counter
// therefore stays at 1 after the repulse while the damage list grows to 2.
TEST_F(VantorHurtHeroTest, FlinchIsInterruptedAndRepulseIsKept)
{
    FakeHero::SetState(Hurt(), VantorHurt::VNHURT_GENERIC);
    EXPECT_EQ(Send(Hit(0, 5)), 1u);
    EXPECT_EQ(mWorld.muiForcedTransitions, 1u);
    EXPECT_EQ(Hurt().GetNextState(0), static_cast<uint32_t>(VantorHurt::VNHURT_GENERIC));

    FakeHero::SetState(Hurt(), VantorHurt::VNHURT_REPULSE);
    EXPECT_EQ(Send(Hit(0, 5)), 1u);
    EXPECT_EQ(mWorld.muiForcedTransitions, 1u);
    EXPECT_EQ(mWorld.InflictedDamage().size(), 2u);
}

// The overlay plays on the hero's main layer and the flinch inside the tree
// it started, so the hero's next play there ends the flinch with it. An
// overlay that starts no tree leaves the flinch on the hero's own tree.
TEST_F(VantorHurtHeroTest, FlinchPlaysInsideTheTreeTheOverlayStarted)
{
    constexpr AnimTreeHandle kOverlayTree = 0x55;
    struct Case {
        unsigned int answer;
        AnimTreeHandle flinchTree;
    };
    Hurt().InitAnimHandle();
    // The world returns the first value as the result of a play. 0x55 is a started tree and the
    // flinch goes into it; 0xFFFFFFFF means none was started, so the flinch falls back to the
    // hero's own tree.
    for (const Case& c : {Case{kOverlayTree, kOverlayTree}, Case{0xFFFFFFFFu, AnimTreeHelper::kOwnTree}}) {
        SCOPED_TRACE(c.answer);
        mWorld.mPlays.clear();
        mWorld.muiPlayAnswer = c.answer;
        EXPECT_EQ(Send(Hit(0, 5)), 1u);
        FakeHero::Enter(Hurt(), VantorHurt::VNHURT_GENERIC);
        // The order matters: the overlay has to be played first because its answer decides the
        // tree of the second play.
        ASSERT_EQ(mWorld.mPlays.size(), 2u);
        EXPECT_EQ(mWorld.mPlays[0].cue, VantorHurtHelper::kHeroMainCue);
        EXPECT_EQ(mWorld.mPlays[0].resource, VantorHurt::kOverlayName);
        EXPECT_EQ(mWorld.mPlays[0].tree, AnimTreeHelper::kOwnTree);
        EXPECT_EQ(mWorld.mPlays[1].cue, VantorHurt::kHurtCue);
        EXPECT_EQ(mWorld.mPlays[1].tree, c.flinchTree);
        // Leaving the state keeps the next round's hit from being handled as one that interrupts a
        // running flinch.
        FakeHero::SetState(Hurt(), BaseObject::kNoState);
    }
}

// Entering the bullet state starts the cooldown. A bullet hit during it is still accepted with 1,
// but brings no effect, no module change and no blur.
TEST_F(VantorHurtHeroTest, BulletHitDuringTheCooldownPlaysNothing)
{
    FakeHero::Enter(Hurt(), VantorHurt::VNHURT_BULLET);
    ASSERT_TRUE(Hurt().IsBulletCooldownOn());
    mWorld.mEffects.clear();
    // With the state cleared, the cooldown is what is left to hold the reaction back.
    FakeHero::SetState(Hurt(), BaseObject::kNoState);
    EXPECT_EQ(Send(Hit(VantorHurt::HIT_BULLET, 3)), 1u);
    EXPECT_TRUE(mWorld.mEffects.empty());
    EXPECT_EQ(mHero.NextMain(), nullptr);
    EXPECT_EQ(Blurs(), 0u);
}

// With the first crawl mode on, a hit of type 0 is stored as a bullet hit and the hero is not
// taken out of his module. With both modes off, a bullet hit slows the crawl.
TEST_F(VantorHurtHeroTest, CrawlingInFloorModeTurnsAHitIntoABulletHitThatOnlySlowsNothing)
{
    PlayerData::smuiHeroStateFlags = 0x80;
    mHero->GetCrawl().SetModes(true, false);
    EXPECT_EQ(Send(Hit(0, 4)), 1u);
    EXPECT_EQ(Hurt().GetLastHit().type, static_cast<uint32_t>(VantorHurt::HIT_BULLET));
    EXPECT_EQ(mHero.NextMain(), nullptr);
    mHero->GetCrawl().SetModes(false, false);
    EXPECT_EQ(Send(Hit(VantorHurt::HIT_BULLET, 4)), 1u);
    EXPECT_TRUE(mHero->GetCrawl().IsSlowed());
}

TEST_F(VantorHurtHeroTest, KnockBackScaleChoosesThePlainOrTheStrongAnimation)
{
    // Travel lengths for the two knock-back animations; the strong one covers twice the distance
    // of the plain one.
    mWorld.mTravel[0x379DE500] = 4.0f;
    mWorld.mTravel[0xCE669D79] = 8.0f;
    Hurt().InitAnimHandle();
    struct Case {
        float scale;
        ResourceHandle anim;
        float linear;
    };
    // The movement is scaled so that the hero covers the plain distance times the hit's scale. At
    // 1.5 that is 4 x 1.5 = 6 out of the strong animation's 8, a factor of 0.75; at 1.0 the plain
    // animation runs unscaled.
    for (const Case& c : {Case{1.0f, 0x379DE500, 1.0f}, Case{1.5f, 0xCE669D79, 4.0f * 1.5f / 8.0f}}) {
        mWorld.mPlays.clear();
        // Put back to 1 so that a factor from an earlier round cannot pass for this round's
        // result.
        mWorld.mMoveByAnim.linearScales = BUVector3(1.0f, 1.0f, 1.0f);
        HitData hit = Hit(VantorHurt::HIT_KNOCKBACK, 1);
        hit.setting2 = c.scale;
        Send(hit);
        FakeHero::Enter(Hurt(), VantorHurt::VNHURT_KNOCKBACK);
        ASSERT_FALSE(mWorld.mPlays.empty());
        EXPECT_EQ(mWorld.mPlays.back().resource, c.anim) << "scale " << c.scale;
        EXPECT_FLOAT_EQ(mWorld.mMoveByAnim.linearScales.z, c.linear) << "scale " << c.scale;
        EXPECT_FLOAT_EQ(mWorld.mParams.friction, 0.0f);
        // A hit is refused while the state is knock-back, so the next round could not get its hit
        // in without this.
        FakeHero::SetState(Hurt(), BaseObject::kNoState);
    }
}

// The end message names the cue that ended; the clip it played is another
// resource and must not be taken for it.
TEST_F(VantorHurtHeroTest, KnockBackEndOfItsCueStartsTheLoop)
{
    constexpr ResourceHandle kKnockBack = 0x379DE500;
    constexpr ResourceHandle kClip = 0x0C11;
    mWorld.mTravel[kKnockBack] = 4.0f;
    Hurt().InitAnimHandle();
    Send(Hit(VantorHurt::HIT_KNOCKBACK, 1));
    FakeHero::Enter(Hurt(), VantorHurt::VNHURT_KNOCKBACK);
    FakeHero::SetState(Hurt(), VantorHurt::VNHURT_KNOCKBACK);
    // This message carries the knock-back's number as the ended animation and leaves the cue at
    // its default, so it has to be ignored.
    AnimCueEnd_MsgData clipOnly;
    clipOnly.muiEndedAnim = kKnockBack;
    EXPECT_EQ(Hurt().HandleAnimEnd(&clipOnly), 0u);
    // Counted just before the real end message, so that exactly one further play, the loop, is
    // asked for.
    const size_t plays = mWorld.mPlays.size();
    AnimCueEnd_MsgData end;
    end.muiCue = kKnockBack;
    end.muiEndedAnim = kClip;
    EXPECT_EQ(Hurt().HandleAnimEnd(&end), 1u);
    EXPECT_EQ(mWorld.mPlays.size(), plays + 1);
}

// The damage is booked by the hurt module itself, while the reaction belongs to the shockwave
// module, which receives the record with its origin.
TEST_F(VantorHurtHeroTest, ShockwaveHitBooksTheDamageAndHandsTheRecordOver)
{
    VNShockwaveHurtData shockwave;
    shockwave.mHit.damage = 40;
    shockwave.mOrigin = BXVector3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(Hurt().HandleMessage(VantorHurt::kMsgShockwaveHurt, &shockwave), 1u);
    EXPECT_EQ(mWorld.InflictedDamage(), std::vector<uint32_t>{40});
    EXPECT_EQ(mHero.NextMain(), &mHero->GetShockwaveHurt());
    EXPECT_FLOAT_EQ(mHero->GetShockwaveHurt().GetShockwaveData().mOrigin.z, 3.0f);

    // In this context the message is still answered with 1, but the damage list stays at its one
    // entry.
    PlayerData::smPlayerInfo.muiPlayerContext = 1;
    EXPECT_EQ(Hurt().HandleMessage(VantorHurt::kMsgShockwaveHurt, &shockwave), 1u);
    EXPECT_EQ(mWorld.InflictedDamage().size(), 1u);
}

// The multiplier comes from a data block, so an unusable value must not reach the conversion to an
// integer. For 10 damage, 2.0 gives 20, NaN and -3 give 0, and 1e30 gives the largest uint32_t.
TEST(VantorHurtDifficultyTest, BadDifficultyMultiplierBooksNoUndefinedDamage)
{
    constexpr uint32_t kMultiplierOffset = 16;
    constexpr uint32_t kValuesOffset = 20;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float multiplier;
        uint32_t expected;
    };
    for (const Case& c : {Case{2.0f, 20}, Case{nan, 0}, Case{-3.0f, 0}, Case{1e30f, 0xFFFFFFFFu}}) {
        FakeHeroWorld world;
        std::vector<uint8_t>& block = world.AddBlock(VantorHurt::kDifficultyBlockName, 32);
        // The field holds the distance from itself to the values and not their absolute offset: 20
        // - 16 = 4.
        FakeHeroWorld::Set<uint16_t>(block, kMultiplierOffset, kValuesOffset - kMultiplierOffset);
        // The three floats fill bytes 20 to 31 of the 32-byte block. They are equal, so the result
        // does not depend on which of them is read.
        for (uint32_t i = 0; i < 3; ++i)
            FakeHeroWorld::Set<float>(block, kValuesOffset + i * 4, c.multiplier);
        FakeHero hero;
        HitData hit;
        hit.damage = 10;
        hit.direction = BXVector3(0.0f, 0.0f, 1.0f);
        EXPECT_EQ(hero->GetHurt().HandleMessage(VantorHurt::kMsgHit, &hit), 1u);
        EXPECT_EQ(world.InflictedDamage(), std::vector<uint32_t>{c.expected}) << "multiplier " << c.multiplier;
    }
}

// Either hurt hands the hero back with the fall's default start, whatever
// the module before it had asked of the fall.
TEST_F(VantorHurtHeroTest, LeavingEitherHurtResetsTheFallEntry)
{
    // Both modules lead back to the same fall, so each way out is tried on the same entry
    // parameters.
    const std::function<void(LogicModuleDisabled_MsgData&)> leaves[] = {
        [this](LogicModuleDisabled_MsgData& data) { mHero->GetHurt().Deactivate(data); },
        [this](LogicModuleDisabled_MsgData& data) { mHero->GetHurtCustom().Deactivate(data); },
    };
    for (const auto& leave : leaves) {
        // A reference to the fall's live parameters, so the checks after leaving see what
        // Deactivate wrote.
        VantorFall::EntryParams& entry = mHero->GetFall().GetEntryParams();
        entry.muiEntryCue = 0x1234u;
        entry.mbRootMotion = 1;
        entry.mfBlendTime = 0.5f;
        entry.mbAerialFallAfterEntry = 1;
        entry.mbGravityRamp = 0;
        entry.mfEntryValue2 = 3.0f;
        LogicModuleDisabled_MsgData disabled{nullptr};
        leave(disabled);
        // Comparing with a freshly built struct keeps the test right when a default value is
        // changed.
        const VantorFall::EntryParams defaults;
        EXPECT_EQ(entry.muiEntryCue, defaults.muiEntryCue);
        EXPECT_EQ(entry.mbRootMotion, defaults.mbRootMotion);
        EXPECT_EQ(entry.mfBlendTime, defaults.mfBlendTime);
        EXPECT_EQ(entry.mbAerialFallAfterEntry, defaults.mbAerialFallAfterEntry);
        EXPECT_EQ(entry.mbAerialFallBlendStart, defaults.mbAerialFallBlendStart);
        EXPECT_EQ(entry.mbGravityRamp, defaults.mbGravityRamp);
        EXPECT_EQ(entry.mfEntryValue2, defaults.mfEntryValue2);
    }
}

// At the end of a reaction the hero gets back onto a ledge within 0.75 when
// the hurt caught him on a ledge run or a perch, within 0.25 otherwise, and
// else onto the ground.
TEST_F(VantorHurtHeroTest, ReactionEndReturnsToANearbyLedge)
{
    struct Case {
        const char* name;
        BaseObject* previous;
        float fromLedge;
        bool ledge;
    };
    const Case cases[] = {
        {"ledge run, 0.5 from the ledge", &mHero->GetLedgeRun(), 0.5f, true},
        {"perch, 0.5 from the ledge", &mHero->GetPerch(), 0.5f, true},
        {"ground, 0.5 from the ledge", &mHero->GetGroundMove(), 0.5f, false},
        {"ground, 0.2 from the ledge", &mHero->GetGroundMove(), 0.2f, true},
        {"ledge run, 0.9 from the ledge", &mHero->GetLedgeRun(), 0.9f, false},
    };
    // The ledge is a registered, fully active spline object, so its handle refers to a real object
    // as well as to an entry in the fake ledge list.
    auto* object = new GOGameObj(0, GAMEOBJ_SPLINE);
    object->GetHandle();
    object->flags |= GOGameObj::kFlagsFullyActive;
    gpGameObjMgrPtr->Register(object);
    const GameObjHandle ledge = object->GetHandle();
    FakeLedges ledges;
    // The ledge runs along x from -5 to 5 at height 2 and z 0. The hero stands at x 1 and height
    // 2, so his z alone is his distance from it.
    ledges.Add(ledge, {BXVector3(-5.0f, 2.0f, 0.0f), BXVector3(5.0f, 2.0f, 0.0f)});
    Hurt().InitAnimHandle();
    for (const Case& c : cases) {
        PlayerData::smHeroPos.SetRow(3, BXVector3(1.0f, 2.0f, c.fromLedge));
        // The module queued by the case before would otherwise still be there and could satisfy
        // the check.
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        // The previous module sets the reach. At 0.5 a ledge run or perch is within 0.75 while
        // ground movement is beyond 0.25, and 0.9 is too far even after a ledge run.
        LogicModuleEnabled_MsgData enabled{c.previous};
        Hurt().Activate(enabled);
        AnimCueEnd_MsgData end;
        end.muiCue = VantorHurt::skuiAnimNames[0];
        EXPECT_EQ(Hurt().HandleAnimEnd(&end), 1u) << c.name;
        if (c.ledge) {
            EXPECT_EQ(mHero.NextMain(), &mHero->GetLedgeRun()) << c.name;
            // Besides queuing the ledge run, the module has to tell it which ledge was found.
            EXPECT_EQ(mHero->GetLedgeRun().GetSpline(), ledge) << c.name;
        } else {
            EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove()) << c.name;
        }
    }
}

} // namespace VantorHurtTest_cpp
