// The Saurian's navigation: where it wants to stand for a hero inside or
// outside the arena, how the ground probe and the velocity choose between
// the idle and move animations, the hold and release messages, the attack
// layer that forbids the armed event, and the armed event itself.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../BaseEnemies/NPC/EnemyFightRig.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyNavigationAnims.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianNavigationModule.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace SaurianNavigationModuleTest_cpp {

namespace {

using N = SaurianNavigationModule;

// One frame at 30 updates a second, the step handed to the navigation state's update function.
constexpr float kFrame = 1.0f / 30.0f;
constexpr ResourceHandle kIdleAnim = 0x1D1E;
constexpr ResourceHandle kMoveAnim = 0x30FE;

// A mini boss that moves with the Saurian's navigation and notes the events
// it catches.
class FixtureSaurianBoss : public BaseMiniBoss {
public:
    // The navigation member is constructed after the base class, so the base constructor may bind
    // to it here but must not call into it.
    explicit FixtureSaurianBoss(const BaseArgs* args) : BaseMiniBoss(args, mSaurianNavigation, kStateCount, kLayerCount)
    {}
    void InitBehavior() override { mMainTree.SetBehaviorTree(mPatrolGraphNode); }
    // The owner registers its navigation and gives it the animation list.
    void Init() override
    {
        BaseMiniBoss::Init();
        mSaurianNavigation.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
        // The list is optional: without a block in the animation slot the navigation is registered
        // with its owner but given no animation roles.
        if (const BaseArgs* list = mParams.Get(EnemyParamsHelper::SLOT_ANIMATIONS))
            mSaurianNavigation.Init(*list, kAllEntries);
    }
    void CatchEvent(BaseEnemyEvent_e event) override
    {
        // Noted before the base handles it, so an event raised from within the base handler would
        // be listed after the one that caused it.
        mCaught.push_back(static_cast<uint32_t>(event));
        BaseMiniBoss::CatchEvent(event);
    }

    static constexpr unsigned int kStateCount = 3;
    static constexpr unsigned int kLayerCount = 4;
    // The largest 32-bit value serves as the entry count when the list's length is not at hand;
    // the role test passes exact counts, 4 and 1.
    static constexpr unsigned int kAllEntries = 0xFFFFFFFFu;

    // Built from two members of the base, which exist by now because bases are constructed before
    // members.
    SaurianNavigationModule mSaurianNavigation{mPathfinding, mAvoidance};
    std::vector<uint32_t> mCaught;
};

// An attack that keeps its enemy from navigating.
class StandingAttack : public AttackModule {
public:
    StandingAttack() : AttackModule(1, Enums::ENEMYCOMBATMODULE_NONE, 1) {}
    void InitData(const BaseArgs*) override {}
    // The one answer the armed-event test needs from this attack; the test puts the object
    // straight into the attack layer.
    bool CanNavigate() override { return false; }
};

// The fixture swaps the physics and animation tables for copies with recording entries. Those
// entries are lambdas without captures, so what they note and what they answer has to live in
// static members, which SetUp must reset because they outlive a test.
class SaurianNavigationModuleTest : public EnemyFightRig {
protected:
    // One entry for each SetLinearVelocity call, whichever object it names, so the size also tells
    // how often a velocity was set.
    static inline std::vector<BUVector3> sVelocities;
    // Holds plays on the Saurian layer; plays on other cues are answered but not noted.
    static inline std::vector<ResourceHandle> sPlays;
    // The answer to any question about what is playing. A play on the Saurian layer changes it,
    // and a test may preset it.
    static inline ResourceHandle shPlaying = kNoResourceHandle;
    // The probe's hit fraction; negative: no hit.
    static inline float sfProbeHit = -1.0f;
    static inline std::vector<PSRayIntersectionIn> sRays;

    void SetUp() override
    {
        EnemyFightRig::SetUp();
        // ReadyBoss places its object by this class name, so the class has to be known before
        // that.
        TestLogicClasses::Add("FixtureSaurianBoss", &GLInstanciate<FixtureSaurianBoss>);
        mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {
            AnimListBlock({{kIdleAnim, N::kAnimKindIdle}, {kMoveAnim, EnemyNavigationAnims::KIND_WALK}})};
        // A mini boss needs the human navigation block.
        mSlotBlocks[EnemyParamsHelper::SLOT_NAVIGATION] = {Block(EnemyHumanNavigationModule::kParamsType, {})};
        AddEnemyPackage();
        mpPreviousPhysic = gpAPIPhysic;
        // The whole table is copied first, so the entries not replaced below keep doing what the
        // base rig set up.
        mPhysic = *gpAPIPhysic;
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) { sVelocities.push_back(v); };
        // The return value is the number of hits, 0 or 1. The fraction is written on a hit and
        // nothing else of the result is filled in, so code that reads another field would see what
        // the caller left there.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            sRays.push_back(in);
            if (sfProbeHit < 0.0f)
                return 0;
            out.fraction = sfProbeHit;
            return 1;
        };
        gpAPIPhysic = &mPhysic;
        mpPreviousAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            // Other layers are answered with success but neither recorded nor made the playing
            // animation, so they cannot disturb the expectations on this layer.
            if (cue.muiNameCRC == N::kSaurianLayer) {
                sPlays.push_back(play->muiCue);
                shPlaying = play->muiCue;
            }
            return 1;
        };
        // Reports the last play on the Saurian layer, which lets the navigation find its own
        // animation still running and leave it alone.
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return shPlaying;
        };
        gpAPIAnimation = &mAnimation;
        sVelocities.clear();
        sPlays.clear();
        sRays.clear();
        shPlaying = kNoResourceHandle;
        sfProbeHit = -1.0f;
    }

    void TearDown() override
    {
        // The replacement tables are members of this fixture, so the global pointers must leave
        // them before the fixture is destroyed; the base tears down with its own tables back in
        // place.
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIAnimation = mpPreviousAnimation;
        EnemyFightRig::TearDown();
    }

    // Builds the boss up to a running navigation state: Init, PostInit, flush, then activation and
    // entry by hand. The state is entered before the arena is set, so the entry function runs
    // without these arena values.
    GOGameObj* ReadyBoss()
    {
        GOGameObj* object = Place({}, {}, "FixtureSaurianBoss");
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        // Both logs are emptied so that entries from the building steps do not reach the test.
        TakeLog();
        TakeLogicLog();
        Run(object, [](FixtureSaurianBoss& boss) {
            N& navigation = boss.mSaurianNavigation;
            LogicModuleEnabled_MsgData enabled{nullptr};
            navigation.Activate(enabled);
            Enter(navigation);
            // Radius 30 around the origin: a hero at distance 10, as in the tests below, is inside
            // and is followed to his own place.
            navigation.SetArenaSize(BXVector3(0.0f, 0.0f, 0.0f), 30.0f);
        });
        return object;
    }

    static FixtureSaurianBoss& Boss(GOGameObj* object)
    {
        // The cast is unchecked, so the object must have been placed as a FixtureSaurianBoss.
        return *static_cast<FixtureSaurianBoss*>(Instance(object)->GetLogic());
    }

    template <class Fn>
    static void Run(GOGameObj* object, Fn fn)
    {
        // The boss's logic is the current instance while fn runs. A gtest ASSERT inside fn returns
        // from fn alone, so the pop still happens; an exception would skip it.
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn(Boss(object));
        GLLogicMgrBC::PopLogicInstance();
    }

    // The runtime's entry into and update of the navigation state.
    static void Enter(N& navigation)
    {
        // Calls the entry function directly with no previous state. The state info is left
        // untouched, so this is not a full state change.
        const BaseObjectStateEntry* entry = navigation.GetStateEntry(N::STATE_NAVIGATION);
        (navigation.*(entry->mEnter))(BaseObject::kNoState);
    }
    static void Update(GOGameObj* object)
    {
        // Runs the navigation state's update whatever the state info says, and does not act on a
        // requested state change.
        Run(object, [](FixtureSaurianBoss& boss) {
            N& navigation = boss.mSaurianNavigation;
            const BaseObjectStateEntry* entry = navigation.GetStateEntry(N::STATE_NAVIGATION);
            (navigation.*(entry->mUpdate))(kFrame);
        });
    }

    static void Put(GameObjHandle object, const BXVector3& pos, const BXVector3& front = BXVector3(0.0f, 0.0f, 1.0f))
    {
        // Up is fixed to +Y and front is passed on as given, so callers supply a level vector of
        // length one.
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at = front;
        const BUVector3 where = pos;
        GLAPIGameObj::SetPos(object, nullptr, &up, &at, &where);
    }
    static BXVector3 FrontOf(GameObjHandle object)
    {
        BUVector3 front;
        // The outputs that are not wanted are passed as null; front is the third of the four
        // vectors, after right and up.
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, &front, nullptr);
        return BXVector3(front);
    }
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    APIAnimation mAnimation{};
    APIAnimation* mpPreviousAnimation = nullptr;
};

// One call of ArenaTarget: three inputs and the place it must return.
struct ArenaCase {
    BXVector3 hero;
    BXVector3 centre;
    float radius;
    BXVector3 target;
};

TEST(SaurianNavigationArena, TheHeroIsFollowedOnlyToTheRimInThreeDimensions)
{
    // A hero beyond the radius is pulled back along the line to the centre. In the third row the
    // offset is (0, 8, 6), length 10; radius 5 halves it to (0, 4, 3), and adding the centre gives
    // (10, 4, 3). A radius of zero shrinks the offset to nothing and leaves the centre.
    const ArenaCase cases[] = {
        {{3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, 30.0f, {3.0f, 0.0f, 4.0f}},   // inside: the hero himself
        {{0.0f, 0.0f, 40.0f}, {0.0f, 0.0f, 0.0f}, 30.0f, {0.0f, 0.0f, 30.0f}}, // outside: on the rim
        {{10.0f, 8.0f, 6.0f}, {10.0f, 0.0f, 0.0f}, 5.0f, {10.0f, 4.0f, 3.0f}}, // height counts
        {{10.0f, 0.0f, 7.0f}, {10.0f, 0.0f, 0.0f}, 7.0f, {10.0f, 0.0f, 7.0f}}, // on the rim: kept
        {{2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}},    // no arena yet: the origin
    };
    for (const ArenaCase& c : cases) {
        const BXVector3 target = N::ArenaTarget(c.hero, c.centre, c.radius);
        EXPECT_NEAR(target.x, c.target.x, 1e-5f);
        EXPECT_NEAR(target.y, c.target.y, 1e-5f);
        EXPECT_NEAR(target.z, c.target.z, 1e-5f);
    }
}

TEST(SaurianNavigationArena, TheWantedPlaceIsOneUnitShortOnTheSaurianSideFacingTheTarget)
{
    // The current facing points along +X, away from the +Z direction of the first target, so a
    // result that merely kept it would fail.
    const BXVector3 front(1.0f, 0.0f, 0.0f);
    // Hero outside the rim at (0, 0, 40); the Saurian at (0, 5, 10) below.
    N::Wanted wanted = N::GetWantedPosAndOri({0.0f, 5.0f, 10.0f}, front, {0.0f, 0.0f, 40.0f}, {}, 30.0f);
    // The hero is cut back to the rim at (0, 0, 30). Seen from the Saurian that lies along +Z, and
    // one unit short of it is z = 29.
    EXPECT_NEAR(wanted.mPos.z, 29.0f, 1e-5f);
    // The height comes from the target, not from the Saurian's 5.
    EXPECT_NEAR(wanted.mPos.y, 0.0f, 1e-5f);
    // The height difference does not tilt the facing: with it the direction would be (0, -5, 20),
    // whose unit vector has a z of about 0.97 instead of 1.
    EXPECT_NEAR(wanted.mOri.GetAt().z, 1.0f, 1e-5f);
    EXPECT_NEAR(wanted.mOri.GetUp().y, 1.0f, 1e-5f);
    EXPECT_NEAR(wanted.mOri.GetRight().x, 1.0f, 1e-5f);

    // Standing on the target keeps the current facing, one unit ahead.
    wanted = N::GetWantedPosAndOri({3.0f, 0.0f, 4.01f}, front, {3.0f, 0.0f, 4.0f}, {}, 30.0f);
    // The target is 0.01 away, too near to give a direction, so the facing (1, 0, 0) takes over
    // and is added to the target: 3 + 1 = 4.
    EXPECT_NEAR(wanted.mPos.x, 4.0f, 1e-5f);
    EXPECT_NEAR(wanted.mPos.z, 4.0f, 1e-5f);
    EXPECT_NEAR(wanted.mOri.GetAt().x, 1.0f, 1e-5f);
}

TEST_F(SaurianNavigationModuleTest, TheListGivesTheIdleAndMoveRoles)
{
    GOGameObj* object = ReadyBoss();
    N& navigation = Boss(object).mSaurianNavigation;
    // Roles 71 and 92, a later 92 replacing the first, and a role 0 skipped.
    EXPECT_EQ(navigation.GetIdleAnim(), kIdleAnim);
    EXPECT_EQ(navigation.GetMoveAnim(), kMoveAnim);
    // The second 92 comes last, so its animation 0xA4 must win over 0xA2; the entry with role 0
    // between them must change nothing.
    const Bytes list = AnimListBlock({{0xA1, N::kAnimKindIdle}, {0xA2, 92}, {0xA3, 0}, {0xA4, 92}});
    Run(object, [&](FixtureSaurianBoss&) { navigation.Init(*reinterpret_cast<const BaseArgs*>(list.data()), 4); });
    EXPECT_EQ(navigation.GetIdleAnim(), 0xA1u);
    EXPECT_EQ(navigation.GetMoveAnim(), 0xA4u);
    // A list without the roles leaves both unset.
    const Bytes other = AnimListBlock({{0xA5, 17}});
    // Initialising again starts from nothing: 0xA1 and 0xA4 from the previous list must not
    // survive a list that names neither role.
    Run(object, [&](FixtureSaurianBoss&) { navigation.Init(*reinterpret_cast<const BaseArgs*>(other.data()), 1); });
    EXPECT_EQ(navigation.GetIdleAnim(), kNoResourceHandle);
    EXPECT_EQ(navigation.GetMoveAnim(), kNoResourceHandle);
}

// One update of the navigation: where the Saurian stands, what the probe reports, and the velocity
// and animation that must follow.
struct GroundCase {
    const char* name;
    BXVector3 saurian; // the hero stands at (0, 0, 10)
    float probeHit;    // negative: nothing under the feet
    BXVector3 velocity;
    ResourceHandle anim;
};

TEST_F(SaurianNavigationModuleTest, GroundPushAndSpeedChooseTheAnimation)
{
    // The wanted place is z = 9, one short of the hero. From z = 0 the speed is 5 toward him; from
    // 9.2, only 0.2 away, it is 0. Without ground the velocity gains -8 in y, and that push alone
    // is enough to choose the move animation after arrival.
    const GroundCase cases[] = {
        {"far, grounded", {0.0f, 0.0f, 0.0f}, 0.005f, {0.0f, 0.0f, 5.0f}, kMoveAnim},
        {"far, in the air", {0.0f, 0.0f, 0.0f}, -1.0f, {0.0f, -8.0f, 5.0f}, kMoveAnim},
        {"arrived, grounded", {0.0f, 0.0f, 9.2f}, 0.01f, {0.0f, 0.0f, 0.0f}, kIdleAnim},
        {"arrived, probe hit too low", {0.0f, 0.0f, 9.2f}, 0.5f, {0.0f, -8.0f, 0.0f}, kMoveAnim},
        {"arrived, nothing below", {0.0f, 0.0f, 9.2f}, -1.0f, {0.0f, -8.0f, 0.0f}, kMoveAnim},
    };
    GOGameObj* object = ReadyBoss();
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        Put(Hero(), {0.0f, 0.0f, 10.0f});
        Put(object->GetHandle(), c.saurian);
        // One boss serves the whole table, so the records are emptied before each row.
        sVelocities.clear();
        sRays.clear();
        sfProbeHit = c.probeHit;
        // With nothing playing beforehand, the expected animation must have been started by this
        // very update and not left over from the row before.
        shPlaying = kNoResourceHandle;
        Update(object);
        ASSERT_EQ(sVelocities.size(), 1u);
        EXPECT_NEAR(sVelocities[0].x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(sVelocities[0].y, c.velocity.y, 1e-4f);
        EXPECT_NEAR(sVelocities[0].z, c.velocity.z, 1e-4f);
        EXPECT_EQ(shPlaying, c.anim);
        ASSERT_EQ(sRays.size(), 1u);
        // The probe runs from one unit above the feet to one unit below them.
        EXPECT_NEAR(sRays[0].start.y, c.saurian.y + 1.0f, 1e-5f);
        EXPECT_NEAR(sRays[0].rayVector.y, -2.0f, 1e-5f);
        EXPECT_EQ(sRays[0].radius, 0.25f);
        // The probe starts right above the Saurian's own position, so it has to leave the Saurian
        // itself out.
        EXPECT_EQ(sRays[0].ignoredObject, object->GetHandle());
    }
}

TEST_F(SaurianNavigationModuleTest, TheSaurianTurnsTowardTheHeroAndKeepsPlayingOneAnimation)
{
    GOGameObj* object = ReadyBoss();
    // Zero still counts as a hit; a negative value is what means no ground.
    sfProbeHit = 0.0f;
    // The hero is a quarter turn away from the +Z facing given next.
    Put(Hero(), {10.0f, 0.0f, 0.0f});
    Put(object->GetHandle(), {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    sPlays.clear();
    // Idle is set as already playing, so the change to the move animation shows up as a play.
    shPlaying = kIdleAnim;
    // Thirty frames make one second of turning.
    for (int i = 0; i < 30; ++i)
        Update(object);
    // Turned toward +X, never past it; the move animation started once.
    const BXVector3 front = FrontOf(object->GetHandle());
    // An x above 0.99 means the front is within about 8 degrees of +X.
    EXPECT_GT(front.x, 0.99f);
    EXPECT_LE(front.x, 1.0f + 1e-5f);
    EXPECT_EQ(sPlays, std::vector<ResourceHandle>({kMoveAnim}));
}

TEST_F(SaurianNavigationModuleTest, HoldFreezesTheSaurianUntilReleaseOrANewEntry)
{
    GOGameObj* object = ReadyBoss();
    Put(Hero(), {0.0f, 0.0f, 10.0f});
    sVelocities.clear();
    // The hold message itself sends a zero velocity, before any update runs; otherwise the last
    // velocity would carry on.
    Run(object, [](FixtureSaurianBoss& boss) { boss.mSaurianNavigation.HandleMessage(N::kMsgHoldMovement, nullptr); });
    ASSERT_EQ(sVelocities.size(), 1u);
    EXPECT_EQ(BXVector3(sVelocities[0]).SquaredLength(), 0.0f);
    EXPECT_TRUE(Boss(object).mSaurianNavigation.IsHeld());
    sPlays.clear();
    Update(object);
    // Still the one velocity of the hold: a held update sets no velocity and starts no animation.
    EXPECT_EQ(sVelocities.size(), 1u);
    EXPECT_TRUE(sPlays.empty());

    Run(object, [](FixtureSaurianBoss& boss) {
        EXPECT_EQ(boss.mSaurianNavigation.HandleMessage(N::kMsgReleaseMovement, nullptr), 0u);
    });
    Update(object);
    // Release and the following update add exactly one velocity between them.
    EXPECT_EQ(sVelocities.size(), 2u);

    Run(object, [](FixtureSaurianBoss& boss) {
        // Held again and entered without a release: entering the state must clear the hold, or the
        // Saurian would start the state frozen.
        boss.mSaurianNavigation.HandleMessage(N::kMsgHoldMovement, nullptr);
        Enter(boss.mSaurianNavigation);
    });
    EXPECT_FALSE(Boss(object).mSaurianNavigation.IsHeld());
}

TEST_F(SaurianNavigationModuleTest, ArmedBitThrowsEventTwentyUnlessTheAttackForbidsMoving)
{
    GOGameObj* object = ReadyBoss();
    Put(Hero(), {0.0f, 0.0f, 10.0f});
    uint8_t immobilizedFlags = 0;
    StandingAttack attack;
    Run(object, [&](FixtureSaurianBoss& boss) {
        // The navigation watches the byte itself, so setting the local variable later takes effect
        // without another call.
        boss.mSaurianNavigation.WatchImmobilizedFlags(&immobilizedFlags);
        boss.mCaught.clear();
    });
    Update(object);
    EXPECT_TRUE(Boss(object).mCaught.empty());

    // The attack layer forbids navigation: the Saurian still moves, but no
    // event and no animation change.
    immobilizedFlags = N::kImmobilizedArmed;
    // Written straight into the layer's state info, so no state change of the combat module runs.
    // The pointer refers to a local object and has to be taken out again before the test ends.
    Boss(object).mCombat.GetStateInfo(EnemyCombatModule::kLayerAttack)->mpCurrentModule = &attack;
    sVelocities.clear();
    sPlays.clear();
    Update(object);
    // The ban covers the event and the animation, not the movement: a velocity is still set.
    EXPECT_EQ(sVelocities.size(), 1u);
    EXPECT_TRUE(Boss(object).mCaught.empty());
    EXPECT_TRUE(sPlays.empty());

    // The armed bit stays set, so removing the attack is the one change that lets the event
    // through on the next update.
    Boss(object).mCombat.GetStateInfo(EnemyCombatModule::kLayerAttack)->mpCurrentModule = nullptr;
    Update(object);
    EXPECT_EQ(Boss(object).mCaught, std::vector<uint32_t>({static_cast<uint32_t>(BaseMiniBoss::kEventEvade)}));
}

} // namespace
} // namespace SaurianNavigationModuleTest_cpp
