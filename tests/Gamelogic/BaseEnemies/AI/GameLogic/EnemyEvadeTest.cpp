#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyEvade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "AttackLeafRig.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace EnemyEvadeTest_cpp {

namespace {

constexpr uint32_t kGraphName = 0xE7A1;
constexpr uint32_t kEvadeCue = 0xE51;
constexpr uint32_t kAltEvadeCue = 0xE52;
constexpr uint32_t kTauntCue = 0xE53;
constexpr uint32_t kEvadeAction = 0xE5A;
constexpr uint32_t kKeyPrimitive = 4;
constexpr float kfDegrees = 3.14159265f / 180.0f;
// The destination band.
constexpr float kfBandLow = 3.0f;
constexpr float kfBandHigh = 8.0f;
// Nodes 5 m away whose angle to +Z computes to 150, 75 and 105 degrees as
// the evade's bounds hold them.
const BUVector3 kAt150(0x1.400002p+1f, 0.0f, -0x1.1520ccp+2f);
const BUVector3 kAt75(0x1.3518a4p+2f, 0.0f, 0x1.4b49d6p+0f);
const BUVector3 kAt105(0x1.3518a4p+2f, 0.0f, -0x1.4b49d4p+0f);
// The evade animation's root travel.
constexpr float kfRootTravel = 2.0f;

struct EvadeTuning {
    uint32_t minHits = 3;
    uint32_t maxHits = 3;
    uint32_t minChain = 1;
    uint32_t maxChain = 1;
    float vulnerableTime = 4.0f;
    uint32_t dodgeWebShots = 1;
    int32_t evadesBeforeAlt = -1;
    uint32_t minHitsAlt = 6;
    uint32_t maxHitsAlt = 6;
};

// A mini boss with the patrol leaf as its main tree and an evade action
// record a test may give it.
class EvadeMiniBoss : public BaseMiniBoss {
public:
    explicit EvadeMiniBoss(const BaseArgs* args) : BaseMiniBoss(args, mOwnNavigation, kStateCount, kLayerCount) {}

    void InitBehavior() override { mMainTree.SetBehaviorTree(mPatrolGraphNode); }
    const BaseArgs* GetEvadeActions() const override { return spEvadeActions; }

    static constexpr unsigned int kStateCount = 3;
    static constexpr unsigned int kLayerCount = 4;
    static inline const BaseArgs* spEvadeActions = nullptr;

    EnemyHumanNavigationModule mOwnNavigation{mPathfinding, mAvoidance};
};

class EnemyEvadeTest : public AttackLeafRig {
protected:
    static EnemyEvadeTest& Me() { return *static_cast<EnemyEvadeTest*>(Current()); }

    void SetUp() override
    {
        AttackLeafRig::SetUp();
        TestLogicClasses::Add("EvadeMiniBoss", &GLInstanciate<EvadeMiniBoss>);
        EvadeMiniBoss::spEvadeActions = nullptr;
        mSlotBlocks[EnemyParamsHelper::SLOT_NAVIGATION] = {Block(EnemyHumanNavigationModule::kParamsType, {})};
        mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {
            AnimListBlock({{kEvadeCue, EnemyEvade::kAnimKindEvade},
                           {kAltEvadeCue, EnemyEvade::kAnimKindAltEvade},
                           {kTauntCue, MinibossTaunt::kAnimKind}})};
        mRoots[kEvadeCue] = BUVector3(0.0f, 0.0f, -kfRootTravel);
        mRoots[kAltEvadeCue] = BUVector3(0.0f, 0.0f, -kfRootTravel);
        mpRigGraph = gpAPIGraph;
        mGraph = *gpAPIGraph;
        mGraph.GetNodeCount = [](GameObjHandle, GetObjParams*) -> unsigned int {
            return static_cast<unsigned int>(Me().mGraphNodes.size());
        };
        mGraph.GetNodePos = [](GameObjHandle, GetObjParams*, unsigned int index, BUVector3*, BUVector3*, BUVector3*,
                               BUVector3* position) -> bool {
            *position = Me().mGraphNodes[index];
            return true;
        };
        gpAPIGraph = &mGraph;
        // Rays from a node listed as blocked meet something on their way.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& ray, PSRayIntersectionOut&) -> unsigned int {
            EnemyEvadeTest& me = Me();
            ++me.muiRays;
            me.muiRayFlags = ray.flags;
            for (const BUVector3& blocked : me.mBlocked)
                if (blocked.x == ray.start.x && blocked.z == ray.start.z)
                    return 1;
            return 0;
        };
        mPhysic.ColPrimDisableCollisionFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int prim,
                                                        unsigned int flags) { Me().mDisabled[prim] &= ~flags; };
    }

    void TearDown() override
    {
        DropEnemy();
        gpAPIGraph = mpRigGraph;
        EvadeMiniBoss::spEvadeActions = nullptr;
        AttackLeafRig::TearDown();
    }

    static Bytes EvadeBlock(const EvadeTuning& t)
    {
        romwriter::ArgsRecordWriter w(EnemyParamsHelper::kTypeMiniBossEvade);
        w.U32(t.minHits).U32(t.maxHits).F32(kfBandLow).F32(kfBandHigh).U32(t.minChain).U32(t.maxChain);
        w.F32(t.vulnerableTime).U32(t.dodgeWebShots).U32(static_cast<uint32_t>(t.evadesBeforeAlt));
        w.U32(t.minHitsAlt).U32(t.maxHitsAlt);
        return w.Build();
    }

    // The boss at the origin, the hero 10 m ahead along +Z; with tuning
    // null the boss has no evade parameters.
    EvadeMiniBoss& ReadyBoss(const EvadeTuning* tuning = nullptr)
    {
        DropEnemy();
        if (mpGraphObject == nullptr) {
            mpGraphObject = new GOGameObj(0, GAMEOBJ_GRAPH);
            mpGraphObject->GetHandle();
            mpGraphObject->flags |= GOGameObj::kFlagsFullyActive;
            mGameObjMgr->Register(mpGraphObject);
            mGameObjMgr->SetObjectHandle(GAMEOBJ_GRAPH, kGraphName, mpGraphObject->GetHandle());
        }
        mReferencesExtras.clear();
        if (tuning != nullptr)
            mReferencesExtras.push_back(EvadeBlock(*tuning));
        AddEnemyPackage();
        mpObject = Place({}, {kGraphName}, "EvadeMiniBoss");
        Instance(mpObject)->Init();
        Instance(mpObject)->PostInit();
        FlushAll();
        EvadeMiniBoss& boss = Boss();
        // The sensor reads both positions from the objects each frame.
        const BXVector3 hero(0.0f, 0.0f, 10.0f);
        GLAPIGameObj::SetPos(Hero(), nullptr, nullptr, nullptr, &hero);
        BXMatrix4 heroFrame;
        heroFrame.SetTranslation(hero);
        PlayerData::smHeroPos = heroFrame;
        boss.muiKeyPrimitive = kKeyPrimitive;
        boss.mAIBank.mvPosition = BXVector3(0.0f, 0.0f, 0.0f);
        boss.mAIBank.mvTargetPosition = BXVector3(0.0f, 0.0f, 10.0f);
        boss.mAIBank.mhTarget = Hero();
        TakeLog();
        TakeLogicLog();
        return boss;
    }

    EvadeMiniBoss& Boss() const { return *static_cast<EvadeMiniBoss*>(Instance(mpObject)->GetLogic()); }

    template <class Fn>
    void AsBoss(Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mpObject));
        fn(Boss());
        GLLogicMgrBC::PopLogicInstance();
    }

    // A node at the distance, the angle in degrees from the hero's direction.
    static BUVector3 NodeAt(float degrees, float distance)
    {
        return BUVector3(distance * std::sin(degrees * kfDegrees), 0.0f, distance * std::cos(degrees * kfDegrees));
    }

    uint8_t WillEvade()
    {
        uint8_t answer = 7;
        Send(mpObject, EnemyEvade::kMsgWillEvadeHit, &answer);
        return answer;
    }

    // The boss asked for a chain; the evade event runs the module on layer 0.
    void StartChain(uint32_t length)
    {
        Send(mpObject, EnemyEvade::kMsgEvadeChain, &length);
        FlushAll();
        Think(0.0f);
    }

    // The evade event runs, its module on layer 0.
    bool Evading() const
    {
        return Boss().muiCurrentEvent == BaseMiniBoss::kEventEvade &&
               Boss().GetCurrentModule(BaseEnemy::kLayerBehavior) == &Boss().mEvade;
    }

    // Once the event is over the boss's tree gives layer 0 back to combat.
    void BackToFight()
    {
        AsBoss([](EvadeMiniBoss& b) { b.SetNextModule(&b.mCombat, BaseEnemy::kLayerBehavior); });
        Think(0.0f);
    }

    APIGraph mGraph{};
    APIGraph* mpRigGraph = nullptr;
    GOGameObj* mpGraphObject = nullptr;
    std::vector<BUVector3> mGraphNodes;
    std::vector<BUVector3> mBlocked;
    uint32_t muiRays = 0;
    uint32_t muiRayFlags = 0;
};

// Hits count down to one and stay there; the hero's combat is told that
// the next hit will be evaded, unless the boss is vulnerable.
TEST_F(EnemyEvadeTest, HitsCountDownToTheEvadedHitAndVulnerabilityStopsIt)
{
    const EvadeTuning tuning;
    EvadeMiniBoss& boss = ReadyBoss(&tuning);
    ASSERT_NE(boss.mEvade.GetParams(), nullptr);
    EXPECT_NE(boss.mEvade.GetEvadeGraph(), kNoGameObjHandle);
    EXPECT_EQ(boss.mEvade.GetHitsBeforeEvade(), 3);
    EXPECT_EQ(WillEvade(), 0);
    for (int hit = 0; hit < 3; ++hit)
        AsBoss([](EvadeMiniBoss& b) { b.mEvade.ReceiveHitFromHero(); });
    EXPECT_EQ(boss.mEvade.GetHitsBeforeEvade(), 1);
    EXPECT_EQ(WillEvade(), 1);

    Send(mpObject, EnemyEvade::kMsgMakeVulnerable, nullptr);
    EXPECT_EQ(WillEvade(), 0);
    EXPECT_FALSE(boss.mEvade.CanEvade());
    EXPECT_FALSE(boss.mEvade.CanEvadeWebShots());
    Send(mpObject, EnemyEvade::kMsgEndVulnerable, nullptr);
    EXPECT_EQ(WillEvade(), 1);

    // The timed vulnerability ends with its timer.
    AsBoss([](EvadeMiniBoss& b) { b.mEvade.BecomeVulnerable(false); });
    ASSERT_TRUE(boss.mEvade.IsVulnerable());
    const uint32_t timer = boss.mEvade.GetVulnerableTimer();
    ASSERT_NE(timer, EnemyEvade::kNoTimer);
    AsBoss([](EvadeMiniBoss& b) { EXPECT_FALSE(b.mEvade.DoEvade(EnemyEvade::EVADETYPE_AWAY)); });
    GOTimer::Message fired{timer, EnemyEvade::kVulnerableTimerId, 0.0f, 0, 0};
    Send(mpObject, GOTimer::kMsgTimerFired, &fired);
    EXPECT_EQ(fired.reply, 1);
    EXPECT_FALSE(boss.mEvade.IsVulnerable());

    // The creature boss's actions switch to the second range and back.
    Send(mpObject, EnemyEvade::kMsgUseSecondHitRange, nullptr);
    EXPECT_EQ(boss.mEvade.GetHitsBeforeEvade(), 6);
    Send(mpObject, EnemyEvade::kMsgUseFirstHitRange, nullptr);
    EXPECT_EQ(boss.mEvade.GetHitsBeforeEvade(), 3);
}

// Ranges from package data whose upper bound lies below the lower one give
// the lower bound: no modulo by zero or by a negative span.
TEST_F(EnemyEvadeTest, ReversedRangesInTheDataGiveTheirLowerBound)
{
    const struct {
        uint32_t low;
        uint32_t high;
    } ranges[] = {{4, 3}, {4, 2}, {7, 0}, {5, 5}};
    for (const auto& r : ranges) {
        EvadeTuning tuning;
        tuning.minHits = r.low;
        tuning.maxHits = r.high;
        tuning.minChain = r.low;
        tuning.maxChain = r.high;
        EvadeMiniBoss& boss = ReadyBoss(&tuning);
        EXPECT_EQ(boss.mEvade.GetHitsBeforeEvade(), static_cast<int32_t>(r.low)) << r.low << " " << r.high;
        AsBoss([](EvadeMiniBoss& b) { EXPECT_TRUE(b.mEvade.DoEvade(EnemyEvade::EVADETYPE_ANY)); });
        EXPECT_EQ(boss.mEvade.GetChainLength(), r.low) << r.low << " " << r.high;
    }
}

// The destination by evade type, within the band: away from the hero past
// 150 degrees, to the side from 75 up to 105 degrees, anywhere for type 2;
// without a candidate the fallback is the node nearest the criterion.
TEST_F(EnemyEvadeTest, TheDestinationFollowsTheEvadeTypeAndTheBand)
{
    const struct {
        const char* name;
        EnemyEvade::EvadeType_e type;
        std::vector<BUVector3> nodes;
        size_t expected;
    } cases[] = {
        {"away: past 150 degrees", EnemyEvade::EVADETYPE_AWAY, {NodeAt(140.0f, 5.0f), NodeAt(160.0f, 5.0f)}, 1},
        {"away: fallback to the widest angle",
         EnemyEvade::EVADETYPE_AWAY,
         {NodeAt(120.0f, 5.0f), NodeAt(149.0f, 5.0f), NodeAt(100.0f, 5.0f)},
         1},
        {"away: out of the band is no candidate",
         EnemyEvade::EVADETYPE_AWAY,
         {NodeAt(180.0f, 9.0f), NodeAt(10.0f, 5.0f)},
         1},
        // Nodes whose angle to the hero's direction computes to the bound
        // itself; the node out of the band after them is the fallback.
        {"away: exactly 150 degrees is no candidate", EnemyEvade::EVADETYPE_AWAY, {kAt150, NodeAt(0.0f, 9.5f)}, 1},
        {"side: exactly 75 degrees is a candidate", EnemyEvade::EVADETYPE_SIDE, {kAt75, NodeAt(0.0f, 9.5f)}, 0},
        {"side: exactly 105 degrees is no candidate", EnemyEvade::EVADETYPE_SIDE, {kAt105, NodeAt(0.0f, 9.5f)}, 1},
        {"side: 76 degrees", EnemyEvade::EVADETYPE_SIDE, {NodeAt(74.0f, 5.0f), NodeAt(76.0f, 5.0f)}, 1},
        {"side: 104 degrees", EnemyEvade::EVADETYPE_SIDE, {NodeAt(106.0f, 5.0f), NodeAt(-104.0f, 5.0f)}, 1},
        {"side: fallback nearest the range",
         EnemyEvade::EVADETYPE_SIDE,
         {NodeAt(30.0f, 5.0f), NodeAt(110.0f, 5.0f), NodeAt(170.0f, 5.0f)},
         1},
        {"any: the one in the band", EnemyEvade::EVADETYPE_ANY, {NodeAt(0.0f, 2.0f), NodeAt(0.0f, 5.0f)}, 1},
        {"all out of the band: the smallest band error",
         EnemyEvade::EVADETYPE_ANY,
         {NodeAt(0.0f, 20.0f), NodeAt(0.0f, 9.5f), NodeAt(0.0f, 1.0f)},
         2},
    };
    EvadeTuning tuning;
    tuning.maxChain = 1;
    for (const auto& c : cases) {
        mGraphNodes = c.nodes;
        EvadeMiniBoss& boss = ReadyBoss(&tuning);
        AsBoss([&](EvadeMiniBoss& b) { ASSERT_TRUE(b.mEvade.DoEvade(c.type)); });
        FlushAll();
        Think(0.0f);
        ASSERT_TRUE(Evading()) << c.name;
        EXPECT_EQ(boss.mEvade.GetDestination(), BXVector3(c.nodes[c.expected])) << c.name;
    }
}

// Twelve nodes around the boss: over seeded draws every leap lands on a
// candidate of the type, and the draws spread over the candidates.
TEST_F(EnemyEvadeTest, TwelveNodesAroundTheBossGiveEachTypeItsCandidates)
{
    const struct {
        const char* name;
        EnemyEvade::EvadeType_e type;
        float firstAngle;
        std::set<int> expected;
    } rings[] = {
        {"away", EnemyEvade::EVADETYPE_AWAY, 15.0f, {5, 6}},
        {"side", EnemyEvade::EVADETYPE_SIDE, 0.0f, {3, 9}},
        {"any", EnemyEvade::EVADETYPE_ANY, 0.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    const EvadeTuning tuning;
    for (const auto& ring : rings) {
        mGraphNodes.clear();
        for (int i = 0; i < 12; ++i)
            mGraphNodes.push_back(NodeAt(ring.firstAngle + 30.0f * static_cast<float>(i), 5.0f));
        std::set<int> drawn;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            MathUtil::smRandGen.SetSeed(seed);
            EvadeMiniBoss& boss = ReadyBoss(&tuning);
            AsBoss([&](EvadeMiniBoss& b) { ASSERT_TRUE(b.mEvade.DoEvade(ring.type)); });
            FlushAll();
            Think(0.0f);
            ASSERT_TRUE(Evading()) << ring.name;
            for (int i = 0; i < 12; ++i)
                if (boss.mEvade.GetDestination() == BXVector3(mGraphNodes[static_cast<size_t>(i)]))
                    drawn.insert(i);
        }
        for (int node : drawn)
            EXPECT_EQ(ring.expected.count(node), 1u) << ring.name << " " << node;
        EXPECT_GE(drawn.size(), std::min<size_t>(ring.expected.size(), 6)) << ring.name;
    }
}

// Of several candidates the first one drawn with a clear way to the boss
// is taken; the rays start 1 m above the node.
TEST_F(EnemyEvadeTest, BlockedCandidatesAreDrawnAgainUntilOneIsClear)
{
    mGraphNodes = {NodeAt(160.0f, 4.0f), NodeAt(170.0f, 5.0f), NodeAt(-165.0f, 6.0f)};
    mBlocked = {mGraphNodes[0], mGraphNodes[2]};
    const EvadeTuning tuning;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        MathUtil::smRandGen.SetSeed(seed);
        EvadeMiniBoss& boss = ReadyBoss(&tuning);
        muiRays = 0;
        AsBoss([](EvadeMiniBoss& b) { ASSERT_TRUE(b.mEvade.DoEvade(EnemyEvade::EVADETYPE_AWAY)); });
        FlushAll();
        Think(0.0f);
        EXPECT_EQ(boss.mEvade.GetDestination(), BXVector3(mGraphNodes[1])) << seed;
        EXPECT_GE(muiRays, 1u);
        EXPECT_LE(muiRays, 3u);
        EXPECT_EQ(muiRayFlags, EnemyEvade::kRayFlags);
    }

    // Every candidate blocked and no other node: nothing to leap to, the
    // evade ends.
    mBlocked = mGraphNodes;
    ReadyBoss(&tuning);
    AsBoss([](EvadeMiniBoss& b) { ASSERT_TRUE(b.mEvade.DoEvade(EnemyEvade::EVADETYPE_AWAY)); });
    FlushAll();
    Think(0.0f);
    Think(0.0f);
    EXPECT_FALSE(Evading());
    EXPECT_EQ(Boss().muiCurrentEvent, BaseEnemy::EVENT_NONE);
}

// The evade plays stretched to land on the node, the boss untouchable and
// its evade primitive out of collision; the chain goes on at each
// animation end, and a later evade without a candidate ends it.
TEST_F(EnemyEvadeTest, AChainWhoseSecondEvadeFindsNoCandidateEndsAfterOneLeap)
{
    mGraphNodes = {NodeAt(180.0f, 6.0f)};
    EvadeTuning tuning;
    EvadeMiniBoss& boss = ReadyBoss(&tuning);
    // The boss's own modules take their animations with the enemy's.
    ASSERT_EQ(boss.mEvade.mhEvadeAnim, kEvadeCue);
    EXPECT_EQ(boss.mEvade.mhAltEvadeAnim, kAltEvadeCue);
    EXPECT_EQ(boss.mMinibossTaunt.mhTauntAnim, kTauntCue);
    StartChain(3);
    ASSERT_TRUE(Evading());
    EXPECT_EQ(boss.muiCurrentEvent, BaseMiniBoss::kEventEvade);
    EXPECT_EQ(boss.mEvade.GetChainLength(), 3u);
    EXPECT_EQ(boss.mEvade.GetChainDone(), 1u);
    EXPECT_EQ(boss.mbIgnoringHits, 1);
    EXPECT_EQ(mDisabled[kKeyPrimitive] & EnemyEvade::kDisableCollisionFlag, EnemyEvade::kDisableCollisionFlag);
    EXPECT_EQ(boss.muiEvadeCount, 1u);
    ASSERT_TRUE(Played(kEvadeCue));
    EXPECT_EQ(mPlays.back().muiFlags, 0x200010u);
    EXPECT_FLOAT_EQ(mMoveByAnim.linearScales.x, 6.0f / kfRootTravel);
    EXPECT_FLOAT_EQ(mMoveByAnim.linearScales.y, 1.0f);
    EXPECT_FLOAT_EQ(mMoveByAnim.linearScales.z, 6.0f / kfRootTravel);
    // A hit meanwhile starts no second evade.
    AsBoss([](EvadeMiniBoss& b) { EXPECT_FALSE(b.mEvade.DoEvade(EnemyEvade::EVADETYPE_AWAY)); });

    // For the next leap the only node lies towards the hero.
    mGraphNodes = {NodeAt(0.0f, 4.0f)};
    EXPECT_EQ(AnimEnd(boss.mEvade, kEvadeCue), kNoResourceHandle);
    Think(0.0f);
    Think(0.0f);
    EXPECT_EQ(boss.mEvade.GetChainDone(), 1u);
    EXPECT_FALSE(Evading());
    EXPECT_EQ(boss.muiCurrentEvent, BaseEnemy::EVENT_NONE);
    BackToFight();
    EXPECT_EQ(boss.mbIgnoringHits, 0);
    EXPECT_EQ(mDisabled[kKeyPrimitive] & EnemyEvade::kDisableCollisionFlag, 0u);
    EXPECT_FLOAT_EQ(mMoveByAnim.linearScales.x, 1.0f);
}

// A full chain: each animation end starts the next leap until the chain is
// done; every leap fires the boss's evade actions; the alternate animation
// plays once the activations exceed its count.
TEST_F(EnemyEvadeTest, AFullChainLeapsEachTimeAndTheAlternateAnimationComesAfterItsCount)
{
    mGraphNodes = {NodeAt(180.0f, 5.0f), NodeAt(0.0f, 5.0f)};
    EvadeTuning tuning;
    tuning.evadesBeforeAlt = 1;
    EvadeMiniBoss::spEvadeActions =
        Keep(RecordWithLists(kPlainType, {0}, {{BaseMiniBoss::kEvadeActionsList, kEvadeAction}}));
    EvadeMiniBoss& boss = ReadyBoss(&tuning);
    StartChain(2);
    ASSERT_TRUE(Evading());
    EXPECT_EQ(boss.mEvade.GetDestination(), BXVector3(mGraphNodes[0]));
    // A chain asked for meanwhile is refused and leaves the running one's length.
    uint32_t shorter = 1;
    Send(mpObject, EnemyEvade::kMsgEvadeChain, &shorter);
    EXPECT_EQ(boss.mEvade.GetChainLength(), 2u);
    EXPECT_EQ(AnimEnd(boss.mEvade, kEvadeCue), kNoResourceHandle);
    Think(0.0f);
    EXPECT_EQ(boss.mEvade.GetChainDone(), 2u);
    EXPECT_TRUE(Evading());
    // Another cue's end does not move the chain on.
    AnimEnd(boss.mEvade, kAltEvadeCue);
    Think(0.0f);
    EXPECT_TRUE(Evading());
    AnimEnd(boss.mEvade, kEvadeCue);
    Think(0.0f);
    Think(0.0f);
    EXPECT_FALSE(Evading());
    EXPECT_FALSE(Played(kAltEvadeCue));
    EXPECT_EQ(TakeLists(), std::vector<std::string>(2, "list " + Hex(kEvadeAction)));
    BackToFight();

    // The second activation exceeds the count of one: the alternate plays
    // and the count starts again.
    StartChain(1);
    ASSERT_TRUE(Evading());
    EXPECT_TRUE(Played(kAltEvadeCue));
    EXPECT_EQ(boss.muiEvadeCount, 0u);
}

// Without parameters nothing evades; an animation without root travel ends
// the evade at once.
TEST_F(EnemyEvadeTest, NoParametersOrNoRootTravelMeanNoEvade)
{
    mGraphNodes = {NodeAt(180.0f, 5.0f)};
    EvadeMiniBoss& bare = ReadyBoss();
    EXPECT_EQ(bare.mEvade.GetParams(), nullptr);
    AsBoss([](EvadeMiniBoss& b) {
        EXPECT_FALSE(b.mEvade.DoEvade(EnemyEvade::EVADETYPE_AWAY));
        EXPECT_FALSE(b.mEvade.CanEvade());
        EXPECT_FALSE(b.mEvade.CanEvadeWebShots());
        b.mEvade.ReceiveHitFromHero();
    });
    EXPECT_EQ(bare.mEvade.GetHitsBeforeEvade(), -1);
    EXPECT_EQ(WillEvade(), 0);

    mRoots[kEvadeCue] = BUVector3(0.0f, 0.0f, 0.0f);
    const EvadeTuning tuning;
    EvadeMiniBoss& boss = ReadyBoss(&tuning);
    StartChain(2);
    Think(0.0f);
    EXPECT_FALSE(Evading());
    EXPECT_EQ(boss.muiCurrentEvent, BaseEnemy::EVENT_NONE);
    EXPECT_FALSE(Played(kEvadeCue));
}

} // namespace

} // namespace EnemyEvadeTest_cpp
