// The web-rush prop on the fixture crate: availability, line of sight and
// anchor choice, the rush's messages, the area damage by distance and
// upgrades, settling, the saved word and the reset.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/WebRushInteractionData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "WebRushCrateFixture.h"

namespace WebRushPropsModuleTest_cpp {

using CrateTest = WebRushCrateFixture;
using P = WebRushPropsModule;

// Level n is bit n of the unlocked mask, so the two can be combined to hold both levels at once.
constexpr uint32_t kLevel8 = 1u << 8;
constexpr uint32_t kLevel9 = 1u << 9;

// Assigned to mRayFn to make each ray hit the environment, both the crate's sight check and its
// test of the enemies.
bool Blocked(const PSRayIntersectionIn&, PSRayIntersectionOut& out)
{
    out.result = PSRayIntersectionOut::kResultEnvironment;
    return true;
}

// The crate chosen, landed on and playing its animation, in Active.
void RunToActive(CrateTest& t)
{
    WebRushGhost chosen;
    t.mpCrate->HandleMessage(P::kMsgChosen, &chosen);
    WebRushInteractionData land;
    t.mpCrate->HandleMessage(P::kMsgWebRushLand, &land);
    // The animation message only makes Active pending, so Settle has to follow. The steps keep the
    // order of a real rush: chosen sets the target, landing marks the crate used, and then the
    // animation starts.
    t.mpCrate->HandleMessage(P::kMsgStartPropAnim, nullptr);
    t.Settle(*t.mpCrate);
}

// Sends the animation event that applies the damage, with its other fields zero or null, and
// expects it to be handled. Tests call it after RunToActive, when the prop animation would be
// playing.
void FireDamageEvent(P& crate)
{
    AnimEvent_MsgData event{0, P::kEventApplyDamage, 0, nullptr, 0.0f};
    EXPECT_EQ(crate.HandleMessage(P::kMsgAnimEvent, &event), 1u);
}

// The area manager's side: each object hit is put to the crate.
uint32_t HitDamage(P& crate, GameObjHandle target, bool* cancelled = nullptr)
{
    // The crate writes its result through data.mpHit, so the damage is read back from this local
    // after the message returns. Cancelling is reported separately, through mbCancel.
    HitData hit;
    AoeHitData data;
    data.mhTarget = target;
    data.mCentre = CrateTest::TargetPoint();
    data.mpHit = &hit;
    EXPECT_EQ(crate.HandleMessage(AoeManager::kMsgAoeHit, &data), 1u);
    if (cancelled != nullptr)
        *cancelled = data.mbCancel != 0;
    return static_cast<uint32_t>(hit.damage);
}

// --- Availability and sight --------------------------------------------------------------------

TEST_F(CrateTest, AvailabilityFollowsStateVisibilityUseAndTarget)
{
    P& crate = MakeCrate();
    // MakeCrate runs no idle check, and visibility is decided in one, so a new crate is not
    // available yet.
    EXPECT_EQ(Available(), 0) << "not yet seen";
    IdleCheck(BXVector3(10.0f, 0.0f, 20.0f));
    ASSERT_TRUE(crate.IsVisible());
    EXPECT_EQ(Available(), 1);

    WebRushGhost chosen;
    // Being targeted blocks availability without changing visibility, so cancelling brings it back
    // with no new sight check. Landing, by contrast, marks the crate used, and that lasts until it
    // is reset.
    crate.HandleMessage(P::kMsgChosen, &chosen);
    EXPECT_EQ(Available(), 0) << "targeted";
    crate.HandleMessage(P::kMsgNoLongerTarget, nullptr);
    EXPECT_EQ(Available(), 1) << "the rush was cancelled";

    WebRushInteractionData land;
    crate.HandleMessage(P::kMsgWebRushLand, &land);
    EXPECT_EQ(Available(), 0) << "used";

    crate.HandleMessage(P::kMsgStartPropAnim, nullptr);
    Settle(crate);
    EXPECT_EQ(crate.GetCurrentState(0), P::STATE_ACTIVE);
    EXPECT_EQ(Available(), 0) << "active";
}

// Rays are blocked only after the crate has been seen, so any check that really runs turns
// visibility off, and keeping it proves that no check decided otherwise. The order of the cases
// matters: the third moves the hero just 0.1 from the second, and the last, about 18 m from the
// target point, is the one that casts the ray.
TEST_F(CrateTest, SightIsCheckedOnlyInsideTheBandAndAfterTheHeroMoved)
{
    P& crate = MakeCrate();
    IdleCheck(BXVector3(10.0f, 0.0f, 20.0f));
    ASSERT_TRUE(crate.IsVisible());
    mWorld.mRayFn = Blocked;
    struct Case {
        BXVector3 hero;
        bool visible;
        const char* what;
    } const cases[] = {
        {BXVector3(10.0f, 1.0f, 3.0f), true, "nearer than the band: kept"},
        {BXVector3(10.0f, 0.0f, 40.0f), true, "farther than the band: kept"},
        {BXVector3(10.1f, 0.0f, 40.0f), true, "moved less than 0.2: kept"},
        {BXVector3(10.0f, 0.0f, 20.0f), false, "inside the band: blocked"},
    };
    for (const Case& c : cases) {
        IdleCheck(c.hero);
        EXPECT_EQ(crate.IsVisible(), c.visible) << c.what;
    }
    // The sight ray is a 0.2 sphere from half a metre above the hero.
    ASSERT_FALSE(mWorld.mRays.empty());
    // The last ray belongs to the last case, where the hero stands at height 0, so the start
    // height equals the lift itself. The crate is ignored so that it cannot hide its own target
    // point.
    const PSRayIntersectionIn& ray = mWorld.mRays.back();
    EXPECT_FLOAT_EQ(ray.radius, P::kfSightRadius);
    EXPECT_FLOAT_EQ(ray.start.y, P::kfSightLift);
    EXPECT_EQ(ray.objectMask, P::kSightObjectMask);
    EXPECT_EQ(ray.environmentMask, P::kSightEnvironmentMask);
    EXPECT_EQ(ray.ignoredObject, mhCrate);
}

TEST_F(CrateTest, TwoAnchorBonesOfferTheNearestOneFacingTheHero)
{
    Options options;
    options.anchorCount = 2;
    // The hero stands on +z of both bones; a bone qualifies when its front
    // runs within 90 degrees of the hero-to-bone direction (-z).
    const BXMatrix3 away = BXMatrix3::sIdentity;
    BXMatrix3 toward;
    // Two axes are reversed, not one: this is a half turn about the up axis, which keeps the
    // matrix a proper rotation.
    toward.SetRow(0, BXVector3(-1.0f, 0.0f, 0.0f));
    toward.SetRow(1, BXVector3(0.0f, 1.0f, 0.0f));
    toward.SetRow(2, BXVector3(0.0f, 0.0f, -1.0f));
    // Seen from the hero at z = 20, a bone at z = 3 is about 17 m away and one at z = 1 about 19
    // m. In the first case bone 5 is nearer but faces the wrong way, so bone 4 wins; in the third
    // both qualify and the nearer bone 5 wins.
    struct Case {
        BXMatrix3 ori[2];
        BXVector3 pos[2];
        uint32_t bone;
    } const cases[] = {
        {{toward, away}, {BXVector3(10.0f, 1.0f, 1.0f), BXVector3(10.0f, 1.0f, 3.0f)}, 4},
        {{away, toward}, {BXVector3(10.0f, 1.0f, 1.0f), BXVector3(10.0f, 1.0f, 3.0f)}, 5},
        {{toward, toward}, {BXVector3(10.0f, 1.0f, 1.0f), BXVector3(10.0f, 1.0f, 3.0f)}, 5},
        {{toward, toward}, {BXVector3(10.0f, 1.0f, 3.0f), BXVector3(10.0f, 1.0f, 1.0f)}, 4},
        // Equally near: the earlier bone keeps it.
        {{toward, toward}, {BXVector3(11.0f, 1.0f, 3.0f), BXVector3(9.0f, 1.0f, 3.0f)}, 4},
    };
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < 2; ++i) {
            mCrate3d.boneAxes[kAnchorBone[i]] = c.ori[i];
            mCrate3d.bonePositions[kAnchorBone[i]] = c.pos[i];
        }
        // A new crate for each case starts with an empty ghost, so an earlier case's choice cannot
        // pass for this one's.
        P& crate = MakeCrate(options);
        IdleCheck(BXVector3(10.0f, 0.0f, 20.0f));
        EXPECT_EQ(crate.GetGhost().LandPos.GetBone(), c.bone);
        EXPECT_EQ(crate.GetGhost().LandPos.GetOffsetType(), Enums::POSITIONOFFSET_OBJECT);
        EXPECT_EQ(crate.GetGhost().AimPos.GetObjHandle(), mhCrate);
        // The landing takes its orientation from the chosen bone, whose front points along -z.
        EXPECT_FLOAT_EQ(crate.GetGhost().LandOri.GetAt().z, -1.0f);
    }
    // Neither facing: the ghost keeps what it had.
    mCrate3d.boneAxes[kAnchorBone[0]] = away;
    mCrate3d.boneAxes[kAnchorBone[1]] = away;
    // Rebuilt once more so that what the ghost had is nothing: with no bone qualifying, its
    // landing position still names no object.
    P& crate = MakeCrate(options);
    IdleCheck(BXVector3(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(crate.GetGhost().LandPos.GetObjHandle(), kNoGameObjHandle);
}

// With a single anchor the landing is an offset on the bone itself, whereas two anchors give an
// offset on the object. The default options provide one anchor whose front points along +z, away
// from the hero, and it is used all the same.
TEST_F(CrateTest, OneAnchorBoneCarriesTheLandingOnTheBone)
{
    P& crate = MakeCrate();
    IdleCheck(BXVector3(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(crate.GetGhost().LandPos.GetBone(), kAnchorBone[0]);
    EXPECT_EQ(crate.GetGhost().LandPos.GetOffsetType(), Enums::POSITIONOFFSET_BONE);
    WebRushGhostData position;
    // The position request must repeat what the idle check stored in the ghost, so it is sent
    // after that check.
    crate.HandleMessage(P::kMsgGhostPosition, &position);
    EXPECT_EQ(position.HasLandPos, 1);
    EXPECT_EQ(position.LandPos.GetBone(), kAnchorBone[0]);
    // The ghost's register names the crate and its block's settings.
    EXPECT_EQ(crate.GetGhost().Register.Object, mhCrate);
    EXPECT_EQ(crate.GetGhost().Register.LinkedObject, mhCrate);
    EXPECT_EQ(crate.GetGhost().Register.LandType, 5u);
    EXPECT_NE(crate.GetGhost().Register.Flags & WebRushDynamicGhostRegister::kFlagOption38, 0u);
}

// --- Registration ------------------------------------------------------------------------------

TEST_F(CrateTest, RegistrationFindsTheTargetPointAndTheFirstFourRopeBones)
{
    Options options;
    // One more than the crate keeps. The names resolve to bones 10 to 14, and the fifth is dropped
    // instead of overrunning the list.
    options.ropeBoneCount = 5;
    P& crate = MakeCrate(options);
    EXPECT_FALSE(GLAPIGameObj::IsKilled(mhCrate, nullptr));
    EXPECT_EQ(mCrate3d.treeInits, 1u);
    const BXVector3 target = crate.GetTargetPoint();
    EXPECT_FLOAT_EQ(target.x, 10.0f);
    EXPECT_FLOAT_EQ(target.y, 1.0f);
    EXPECT_FLOAT_EQ(target.z, 2.0f);
    ASSERT_EQ(crate.GetRopeBoneCount(), P::kMaxRopeBones);
    for (uint32_t i = 0; i < P::kMaxRopeBones; ++i)
        EXPECT_EQ(crate.GetRopeBone(i), kRopeBoneBase + i);
}

// Rope-bone arrays come from package data: an element too short for its
// name, or a count running past the block, leaves the list empty.
TEST_F(CrateTest, MalformedRopeBoneArraysAreEmpty)
{
    // A name occupies bytes 0x0C to 0x0F of its element, so an element of 0x0C bytes ends just
    // before it. 200 elements of 0x10 bytes would need 3200 bytes, where the block holds two.
    struct Case {
        uint32_t elementSize;
        uint16_t count;
        const char* what;
    } const cases[] = {
        {0x0C, 2, "elements without a name"},
        {0x10, 200, "count past the block"},
    };
    for (const Case& c : cases) {
        Options options;
        options.ropeBoneCount = 2;
        WriteBlocks(options);
        std::vector<uint8_t>& bytes = mWorld.mBlocks[kSettingsName];
        uint16_t offset = 0;
        // The array field holds a 16-bit offset, counted from the field itself, and then a 16-bit
        // count. The first word at that offset is the element size, which is what gets overwritten
        // here.
        std::memcpy(&offset, bytes.data() + S::kRopeBones, sizeof(offset));
        std::memcpy(bytes.data() + S::kRopeBones + offset, &c.elementSize, sizeof(c.elementSize));
        std::memcpy(bytes.data() + S::kRopeBones + 2, &c.count, sizeof(c.count));
        // Passing false keeps the altered bytes; otherwise MakeCrate would write a well-formed
        // block over them.
        P& crate = MakeCrate(options, false);
        EXPECT_EQ(crate.GetRopeBoneCount(), 0u) << c.what;
        // A bad rope list costs the crate its rope bones but not its life, unlike a missing pivot
        // bone.
        EXPECT_FALSE(GLAPIGameObj::IsKilled(mhCrate, nullptr)) << c.what;
    }
}

// Removes one requirement at a time and expects registration to end with the object killed. The
// crate is built by hand because MakeCrate would go on to activate it and enter a state.
TEST_F(CrateTest, MissingSettingsGhostBlockOrPivotKillTheObject)
{
    struct Case {
        bool settings;
        bool ghostBlock;
        bool pivot;
        const char* what;
    } const cases[] = {
        {false, true, true, "no settings"},
        {true, false, true, "no ghost block"},
        {true, true, false, "no pivot bone"},
    };
    for (const Case& c : cases) {
        mWorld.mMessages.clear();
        // A fresh crate object for each case.
        mhCrate = Named(kCrateName + 0x100);
        Place(mhCrate, BXVector3(10.0f, 0.0f, 0.0f));
        Options options;
        options.settings = c.settings;
        options.ghostBlock = c.ghostBlock;
        WriteBlocks(options);
        // The pivot name can only be changed when there is a settings block to change. It is
        // replaced by a name that CrateBone does not know, so the lookup gives kNoBone.
        if (!c.pivot && c.settings) {
            std::vector<uint8_t>& bytes = mWorld.mBlocks[kSettingsName];
            const uint32_t missing = kMissingCrc;
            std::memcpy(bytes.data() + S::kPivotBone, &missing, sizeof(missing));
        }
        WriteArgs();
        GLLogicInstance instance;
        instance.mpOwner = gpGameObjMgrPtr->GetObj(mhCrate, nullptr, nullptr, GAMEOBJ_ALL, false, false);
        GLLogicMgrBC::PushLogicInstance(&instance);
        P crate(reinterpret_cast<const P::Args*>(mArgs.Args()));
        GLLogicMgrBC::PopLogicInstance();
        instance.mpOwner = nullptr;
        // The sequence stops here: the kill is expected from construction and registration alone,
        // without Activate.
        crate.OnModuleRegistered();
        EXPECT_TRUE(GLAPIGameObj::IsKilled(mhCrate, nullptr)) << c.what;
    }
}

// --- The rush ----------------------------------------------------------------------------------

TEST_F(CrateTest, ChosenWarnsTheEnemiesInTheInnerRadiusAndCancelReleasesThem)
{
    P& crate = MakeCrate();
    // Fighting the hero does not bring the far enemy into the inner radius.
    CombatTableManager::smEnemiesArray[1].muiState |= CombatTableManager::kStateInCombat;
    mWorld.mMessages.clear();
    WebRushGhost chosen;
    // A value other than the one expected back, so the check below shows that the crate overwrites
    // the caller's ghost.
    chosen.Register.LandType = 2;
    crate.HandleMessage(P::kMsgChosen, &chosen);
    EXPECT_TRUE(crate.IsTargeted());
    EXPECT_EQ(chosen.Register.LandType, P::kLandType);
    EXPECT_EQ(crate.GetInteraction().GetOwner(), &crate);
    EXPECT_EQ(crate.GetInteraction().GetOwnerObject(), mhCrate);
    const auto distance = mWorld.Of(VantorWebRush::kMsgWantedLandDistance);
    ASSERT_EQ(distance.size(), 1u);
    EXPECT_EQ(distance[0].to, FakeHero::kSelf);
    const auto warned = mWorld.Of(BaseEnemy::kMsgThrowEvent);
    ASSERT_EQ(warned.size(), 1u) << "only the enemy inside the inner radius";
    EXPECT_EQ(warned[0].to, mhNearEnemy);
    // The warning is posted for later delivery, not sent at once, and carries the event as a
    // single byte.
    EXPECT_TRUE(warned[0].posted);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<uint8_t>(warned[0]), P::kEnemyEvent);
    // The warning ray runs from above the enemy to above the target point.
    ASSERT_FALSE(mWorld.mRays.empty());
    EXPECT_FLOAT_EQ(mWorld.mRays.back().start.y, TargetPoint().y + P::kfEnemyEyeHeight);
    // The ray vector is end minus start. The near enemy and the target point are both at height 1,
    // so only the two eye heights remain in the difference.
    EXPECT_FLOAT_EQ(mWorld.mRays.back().rayVector.y, P::kfTargetEyeHeight - P::kfEnemyEyeHeight);
    EXPECT_EQ(mWorld.mRays.back().ignoredObject, mhCrate);

    mWorld.mMessages.clear();
    // Cancelling must release exactly the enemy that was warned. The far one was never warned, so
    // it gets no end message.
    crate.HandleMessage(P::kMsgNoLongerTarget, nullptr);
    EXPECT_FALSE(crate.IsTargeted());
    EXPECT_EQ(To(FakeHero::kSelf, VantorCombat::kMsgStartStreakTimer).size(), 1u);
    const auto released = mWorld.Of(BaseEnemyModule::kMsgEventEnd);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].to, mhNearEnemy);
}

// The near enemy is 1 m from the target point, well inside the inner radius, so the blocked ray is
// the one thing that can keep it out.
TEST_F(CrateTest, AnEnemyBehindAWallIsNeitherWarnedNorListed)
{
    P& crate = MakeCrate();
    mWorld.mRayFn = Blocked;
    mWorld.mMessages.clear();
    WebRushGhost chosen;
    crate.HandleMessage(P::kMsgChosen, &chosen);
    EXPECT_TRUE(mWorld.Of(BaseEnemy::kMsgThrowEvent).empty());
    EXPECT_EQ(crate.GetVisibleEnemyCount(), 0u);
}

TEST_F(CrateTest, InteractObjectsListTheCrateThenTheVisibleEnemies)
{
    for (const uint32_t mode : {1u, 0u}) {
        Options options;
        options.interactMode = mode;
        P& crate = MakeCrate(options);
        WebRushDynamicGhostRegister reg;
        // A leftover count that the crate has to reset. If it appended instead, the list would
        // begin with seven stale entries.
        reg.InteractCount = 7;
        // Asked of a newly built crate that was never chosen, so the visible enemies have to be
        // gathered for this request itself.
        crate.HandleMessage(P::kMsgInteractObjects, &reg);
        std::vector<GameObjHandle> listed(reg.InteractObjs, reg.InteractObjs + reg.InteractCount);
        const std::vector<GameObjHandle> expected =
            mode == 1 ? std::vector<GameObjHandle>{mhCrate, mhNearEnemy} : std::vector<GameObjHandle>{mhNearEnemy};
        EXPECT_EQ(listed, expected) << "InteractMode " << mode;
    }
}

TEST_F(CrateTest, LandingHandsTheInteractionAndRemovesTheContextualGhost)
{
    P& crate = MakeCrate();
    mWorld.mMessages.clear();
    WebRushInteractionData land;
    EXPECT_EQ(crate.HandleMessage(P::kMsgWebRushLand, &land), 1u);
    EXPECT_TRUE(crate.IsUsed());
    // The verdict and the module pointer belong together: the hero is told to run a module and
    // given the crate's own interaction. That object is part of the crate, which is why DropCrate
    // takes it away from the hero first.
    EXPECT_EQ(land.mucVerdict, WebRushInteractionData::kRunModule);
    EXPECT_EQ(land.mpModule, &crate.GetInteraction());
    EXPECT_EQ(To(mhLandRecorder, TriggerUtil::kMsgDoAction).size(), 1u);
    // Landing fires the land actions alone; the damage actions wait until the prop has settled.
    EXPECT_TRUE(To(mhDamageRecorder, TriggerUtil::kMsgDoAction).empty());
    EXPECT_EQ(To(mhContextual, ContextualGhostManager::kMsgDisplay).size(), 1u);
    EXPECT_EQ(To(mhContextual, ContextualGhostManager::kMsgRemoveGhosts).size(), 1u);
}

TEST_F(CrateTest, RopeEndsOnTheFirstRopeBone)
{
    P& crate = MakeCrate();
    WebRopeData rope;
    // The request carries a pointer to the caller's rope, and the crate fills in its end point and
    // fade time there.
    P::RopeEnd_MsgData request{nullptr, &rope};
    EXPECT_EQ(crate.HandleMessage(P::kMsgRopeEnd, &request), 1u);
    EXPECT_EQ(rope.mEndPt.GetObjHandle(), mhCrate);
    EXPECT_EQ(rope.mEndPt.GetBone(), kRopeBoneBase);
    EXPECT_EQ(rope.mEndPt.GetOffsetType(), Enums::POSITIONOFFSET_BONE);
    EXPECT_FLOAT_EQ(rope.mfFadeTime, P::kfRopeEndFadeTime);
}

// --- Damage ------------------------------------------------------------------------------------

TEST_F(CrateTest, EnteringActiveMarksItDestroyedAndFindsTheEnemiesInTheOuterRadius)
{
    P& crate = MakeCrate();
    RunToActive(*this);
    EXPECT_TRUE(crate.IsDestroyed());
    // The enemies at 1 m and 2.5 m are both within the outer radius of 5, while the warning at
    // choosing time covers just the inner radius.
    EXPECT_EQ(crate.GetEnemiesInRangeCount(), 2u);
    EXPECT_EQ(mCrate3d.camVelocityMasks, 1u);
    EXPECT_EQ(mCrate3d.removedFromAll, 1u);
    // The hero's animations land in the same list, so it is searched for the prop's cue, resource
    // and flags together instead of expecting a fixed position.
    bool propPlayed = false;
    for (const FakeHeroWorld::Play& play : mWorld.mPlays)
        propPlayed |= play.cue == P::kPropCue && play.resource == kPropAnim && play.flags == 16;
    EXPECT_TRUE(propPlayed);
}

// Pins the request's binary layout by comparing raw words at fixed offsets, so that a moved,
// resized or newly filled field in AoeDataIn is noticed even when the code using its names still
// compiles.
TEST_F(CrateTest, AreaRequestWordsByOffset)
{
    P& crate = MakeCrate();
    RunToActive(*this);
    mWorld.mMessages.clear();
    FireDamageEvent(crate);
    const auto requests = To(AoeManager::mhMyHandle, AoeManager::kMsgAddArea);
    ASSERT_EQ(requests.size(), 1u);
    const std::vector<uint8_t>& bytes = requests[0].payload;
    // The size is asserted before any offset is read, since the helpers below copy from the
    // payload without a bounds check.
    ASSERT_EQ(bytes.size(), sizeof(AoeDataIn));
    auto word = [&bytes](size_t at) {
        uint32_t value;
        std::memcpy(&value, bytes.data() + at, sizeof(value));
        return value;
    };
    auto real = [&bytes](size_t at) {
        float value;
        std::memcpy(&value, bytes.data() + at, sizeof(value));
        return value;
    };
    struct Word {
        size_t at;
        uint32_t value;
    } const words[] = {
        {0, 0x4E3F000F}, {4, 56}, {8, mhCrate},      {32, 2},           {48, 0xFFFFFFFFu},      {60, 3},
        {64, 3},         {72, 1}, {88, 0xFFFFFFFFu}, {108, 0x00100005}, {112, FakeHero::kSelf}, {116, 0xFFFFFFFFu},
        {120, 1},
    };
    // One flag for each 32-bit word, indexed by offset / 4, so offset 108 is entry 27. Integer and
    // float words are both ticked off here.
    std::vector<bool> checked(sizeof(AoeDataIn) / sizeof(uint32_t), false);
    for (const Word& w : words) {
        EXPECT_EQ(word(w.at), w.value) << "offset " << w.at;
        checked[w.at / 4] = true;
    }
    EXPECT_FLOAT_EQ(real(12), 10.0f);
    EXPECT_FLOAT_EQ(real(16), 1.0f);
    EXPECT_FLOAT_EQ(real(20), 2.0f);
    EXPECT_FLOAT_EQ(real(24), kfOuter);
    EXPECT_FLOAT_EQ(real(76), 1.0f);
    for (const size_t at : {12u, 16u, 20u, 24u, 76u})
        checked[at / 4] = true;
    // Words not named above must be zero, so a field that starts to carry a value has to be added
    // to the lists.
    for (size_t i = 0; i < checked.size(); ++i) {
        if (!checked[i]) {
            EXPECT_EQ(word(i * 4), 0u) << "offset " << i * 4;
        }
    }
}

// Near enemy 1 m from the centre, far one 2.5 m: inner radius 2, so the far
// one is inside only when the squared radius 4 times the radius scale
// covers 6.25 (level 9's 2.25, not level 8's 1.5, whose (2 x 1.5)^2 would).
TEST_F(CrateTest, DamageByDistanceAndUpgradeScales)
{
    // The damage scale applies to whichever base the distance selects. At level 8 the far enemy is
    // still outside and gets 10 x 2 = 20; at level 9 it counts as inside and gets 40 x 3 = 120,
    // like the near one. With both bits set the higher level replaces the lower and the scales do
    // not multiply.
    struct Case {
        uint32_t unlocked;
        bool upgradeBlock;
        float radius;
        uint32_t nearDamage;
        uint32_t farDamage;
        const char* what;
    } const cases[] = {
        {0, true, kfOuter, 40, 10, "no upgrade"},
        {kLevel8, true, kfOuter * 1.5f, 80, 20, "level 8"},
        {kLevel9, true, kfOuter * 2.25f, 120, 120, "level 9"},
        {kLevel8 | kLevel9, true, kfOuter * 2.25f, 120, 120, "level 9 over level 8"},
        {kLevel9, false, kfOuter, 40, 10, "level 9 without the upgrade block"},
    };
    for (const Case& c : cases) {
        // Set before the crate is built, so the unlocked levels are in place for each step that
        // could read them.
        UpgradeManager::smuiWebRushUpgradesUnlocked = c.unlocked;
        Options options;
        options.upgrades = c.upgradeBlock;
        P& crate = MakeCrate(options);
        RunToActive(*this);
        mWorld.mMessages.clear();
        FireDamageEvent(crate);
        const auto requests = To(AoeManager::mhMyHandle, AoeManager::kMsgAddArea);
        ASSERT_EQ(requests.size(), 1u) << c.what;
        // The request already carries the scaled outer radius, 7.5 at level 8 and 11.25 at level
        // 9, so the area manager needs no knowledge of the upgrades.
        EXPECT_FLOAT_EQ(FakeHeroWorld::PayloadAs<AoeDataIn>(requests[0]).mCast.radius, c.radius) << c.what;
        EXPECT_EQ(HitDamage(crate, mhNearEnemy), c.nearDamage) << c.what;
        EXPECT_EQ(HitDamage(crate, mhFarEnemy), c.farDamage) << c.what;
    }
}

// The crate answers an area hit in two ways: it cancels the one on the hero, and it lets the one
// on a member of his combat group through while telling him to hold his streak. The flag is still
// true from the first hit, so the second must really overwrite it.
TEST_F(CrateTest, TheHeroIsSkippedAndAHitOfTheHerosGroupHoldsTheStreak)
{
    P& crate = MakeCrate();
    bool cancelled = false;
    HitDamage(crate, FakeHero::kSelf, &cancelled);
    EXPECT_TRUE(cancelled);
    mWorld.mMessages.clear();
    GLAPIGameObj::SetGroupId(mhNearEnemy, nullptr, P::kHeroCombatGroup);
    HitDamage(crate, mhNearEnemy, &cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(To(FakeHero::kSelf, VantorCombat::kMsgHoldStreak).size(), 1u);
}

TEST_F(CrateTest, DamageEventReleasesTheEnemiesAndSettlesThePropAtItsPivot)
{
    P& crate = MakeCrate();
    RunToActive(*this);
    // Stands for where the animation has carried the pivot, away from the object's own place at
    // (10, 0, 0). The crate must later be found at this point.
    mCrate3d.bonePositions[kPivotBone] = BXVector3(13.0f, 0.5f, 4.0f);
    mWorld.mMessages.clear();
    FireDamageEvent(crate);
    EXPECT_EQ(crate.GetNextState(0), BaseObject::kFirstSpecialState);
    EXPECT_EQ(mCrate3d.stoppedCues, std::vector<uint32_t>{P::kPropCue});
    // One release for two enemies in range: only the near one had been warned when the crate was
    // chosen.
    EXPECT_EQ(mWorld.Of(BaseEnemyModule::kMsgEventEnd).size(), 1u);
    const auto posted = To(mhCrate, P::kMsgPostDamage);
    ASSERT_EQ(posted.size(), 1u);
    // Settling is posted so that it happens after the damage event has been dealt with. The test
    // delivers the message itself below, which lets it look at the moment in between.
    EXPECT_TRUE(posted[0].posted);
    EXPECT_TRUE(To(mhDamageRecorder, TriggerUtil::kMsgDoAction).empty()) << "not before it settled";

    crate.HandleMessage(P::kMsgPostDamage, nullptr);
    const BXVector3 settled = PositionOf(mhCrate);
    EXPECT_FLOAT_EQ(settled.x, 13.0f);
    EXPECT_FLOAT_EQ(settled.y, 0.5f);
    EXPECT_FLOAT_EQ(settled.z, 4.0f);
    // The object has moved to the pivot's place, so bone 0 gets its local position set as well;
    // otherwise the animation's displacement could be counted on top of the move.
    EXPECT_EQ(mCrate3d.localZeroed, std::vector<uint32_t>{0});
    EXPECT_EQ(To(mhDamageRecorder, TriggerUtil::kMsgDoAction).size(), 1u);
}

// --- Saving and reset --------------------------------------------------------------------------

TEST_F(CrateTest, SavedWordMarksAPlayedPropAndAReloadRemovesIt)
{
    P& crate = MakeCrate();
    auto save = [&crate]() {
        // The fill value differs from both saved words, so a save that wrote nothing is caught.
        // The message passes the address of the cursor, and the crate must advance it by exactly
        // the four bytes it wrote.
        uint32_t word = 0xCCCCCCCCu;
        uint8_t* cursor = reinterpret_cast<uint8_t*>(&word);
        EXPECT_EQ(crate.HandleMessage(CompositeObject::kMsgSaveCursor, &cursor), 2u);
        EXPECT_EQ(cursor, reinterpret_cast<uint8_t*>(&word) + sizeof(word));
        return word;
    };
    EXPECT_EQ(save(), P::kSavedStanding);
    RunToActive(*this);
    const uint32_t saved = save();
    EXPECT_EQ(saved, P::kSavedDestroyed);

    // A standing word keeps the reloaded crate; the saved one removes it.
    for (const uint32_t word : {P::kSavedStanding, saved}) {
        P& reloaded = MakeCrate();
        uint32_t stored = word;
        uint8_t* cursor = reinterpret_cast<uint8_t*>(&stored);
        EXPECT_EQ(reloaded.HandleMessage(CompositeObject::kMsgRestoreCursor, &cursor), 2u);
        EXPECT_EQ(cursor, reinterpret_cast<uint8_t*>(&stored) + sizeof(stored));
        EXPECT_EQ(GLAPIGameObj::IsKilled(mhCrate, nullptr), word == saved) << std::hex << word;
    }
}

TEST_F(CrateTest, ActivateResetsThePropToIdleAtHome)
{
    P& crate = MakeCrate();
    RunToActive(*this);
    // The prop is run to its very end and left at (13, 0.5, 4), so that the later check of x = 10
    // and z = 0 proves a real move home.
    mCrate3d.bonePositions[kPivotBone] = BXVector3(13.0f, 0.5f, 4.0f);
    FireDamageEvent(crate);
    crate.HandleMessage(P::kMsgPostDamage, nullptr);
    Settle(crate);
    mWorld.mMessages.clear();

    EXPECT_EQ(crate.HandleMessage(P::kMsgActivate, nullptr), 1u);
    const BXVector3 home = PositionOf(mhCrate);
    EXPECT_FLOAT_EQ(home.x, 10.0f);
    EXPECT_FLOAT_EQ(home.z, 0.0f);
    ASSERT_EQ(mCrate3d.collisionAdds.size(), 1u);
    EXPECT_EQ(mCrate3d.collisionAdds[0].second, 0x82u);
    ASSERT_EQ(mCrate3d.materialSwaps.size(), 1u);
    // The material is swapped with itself, index 6 for 6, which puts the prop's own material back
    // in its slot.
    EXPECT_EQ(mCrate3d.materialSwaps[0], std::make_pair(kMaterialIndex, kMaterialIndex));
    EXPECT_EQ(To(ArkelSenseTingle::smhMyHandle, ArkelSenseTingle::kMsgResetBaseEffect).size(), 1u);
    EXPECT_FALSE(crate.IsUsed());
    EXPECT_EQ(crate.GetVisibleEnemyCount(), 0u);
    EXPECT_EQ(crate.GetNextState(0), P::STATE_IDLE);
    // The reset only makes Idle pending, so it has to be entered before an idle check can run.
    Settle(crate);
    EXPECT_EQ(Available(), 0) << "not seen since";
    // The reset also forgets that the crate was seen. The hero has stood at z = 25 since
    // MakeCrate, so moving him to z = 20 is enough to make the new check look again.
    IdleCheck(BXVector3(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(Available(), 1);
}

TEST_F(CrateTest, ActionsSetIdleOrNoState)
{
    P& crate = MakeCrate();
    RunToActive(*this);
    // The actions are a bare header with no arguments behind it, as the crate needs nothing but
    // the action's id here.
    struct {
        BaseArgs header;
    } idle{{BaseArgs::kHeaderSize, P::kActionIdle, 1}}, none{{BaseArgs::kHeaderSize, P::kActionNoState, 1}};
    ActionContext context(kNoGameObjHandle, 0);
    // No-state goes first and Idle second, so each call has to replace the pending state left by
    // the one before it.
    context.mpAction = &none.header;
    EXPECT_EQ(crate.HandleAction(&context), 1u);
    EXPECT_EQ(crate.GetNextState(0), BaseObject::kFirstSpecialState);
    context.mpAction = &idle.header;
    EXPECT_EQ(crate.HandleAction(&context), 1u);
    EXPECT_EQ(crate.GetNextState(0), P::STATE_IDLE);
}

} // namespace WebRushPropsModuleTest_cpp
