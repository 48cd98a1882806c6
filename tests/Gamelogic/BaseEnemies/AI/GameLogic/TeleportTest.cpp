/*
 * Takes the teleport module through its run on a test enemy and checks when the warnings fall,
 * where the enemy comes back, and that its physics return after a normal, a forced or an
 * interrupted end. The fixture replaces physics and graph functions with lambdas over its own
 * fields, so gravity, collision flags and line of sight can be set and read directly.
 * ReadyTeleport puts resources and graph in place and then creates the enemy; Vanish brings it to
 * the hidden state. From there the sum of the Step times decides which warning or state is due.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/Teleport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "AttackLeafRig.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"

namespace TeleportTest_cpp {

namespace {

constexpr uint32_t kTeleportLeafType = 0xB7D8909A;
constexpr uint32_t kParamsName = 0x7E11;
constexpr uint32_t kAnimsName = 0x7E12;
constexpr uint32_t kHitName = 0x7E13;
constexpr uint32_t kGraphName = 0x7E14;
constexpr uint32_t kInCue = 0xE01;
constexpr uint32_t kOutCue = 0xE02;
constexpr uint32_t kForcedCue = 0xE03;
constexpr uint32_t kKeyPrimitive = 3;
constexpr uint32_t kEnvFlags = 0x15;
// The two warning times below are measured in time left, not in time passed: with 3.0 s hidden,
// the first warning is due after 1.0 s and the second after 2.0 s.
constexpr float kfHiddenTime = 3.0f;
constexpr float kfFirstWarning = 2.0f;
constexpr float kfSecondWarning = 1.0f;
// The ground lies at this height everywhere.
constexpr float kfGround = 0.5f;

struct TeleportTuning {
    float hiddenTime = kfHiddenTime;
    float healthThreshold = 50.0f;
    uint32_t hiddenMode = 0;
    float minFromStart = 0.0f;
    float minFromTarget = 0.0f;
};

// Stand-in: a mini boss whose core names its teleport graph.
class MiniBossStandIn : public FixtureEnemy {
public:
    explicit MiniBossStandIn(const BaseArgs* args) : FixtureEnemy(args) {}
    uint32_t GetTeleportGraphCRC() override { return suiGraph; }
    // Static, because the class factory creates the enemy and the graph's name has to be set
    // before that. The value outlives a test, so SetUp and TearDown both reset it.
    static inline uint32_t suiGraph = EnemyRig::kNone;
};

class TeleportTest : public AttackLeafRig {
protected:
    static TeleportTest& Me() { return *static_cast<TeleportTest*>(Current()); }

    void SetUp() override
    {
        AttackLeafRig::SetUp();
        TestLogicClasses::Add("MiniBossStandIn", &GLInstanciate<MiniBossStandIn>);
        MiniBossStandIn::suiGraph = kNone;
        ArkelSenseTingle::ClearRequests();
        MathUtil::smRandGen.SetSeed(1);
        AddResource(kAnimsName, {Block(kPlainType, {kInCue, kOutCue, kForcedCue})});
        AddResource(kHitName, {HitBlock()});
        InstallTeleportPhysics();
        mpRigGraph = gpAPIGraph;
        mGraph = *gpAPIGraph;
        mGraph.GetNodeCount = [](GameObjHandle, GetObjParams*) -> unsigned int {
            return static_cast<unsigned int>(Me().mNodes.size());
        };
        // Every node faces +Z, the direction the hidden-node test expects back. The index is used
        // as it comes, so callers must keep it below GetNodeCount.
        mGraph.GetNodePos = [](GameObjHandle, GetObjParams*, unsigned int index, BUVector3*, BUVector3*, BUVector3* at,
                               BUVector3* position) -> bool {
            if (at != nullptr)
                *at = BUVector3(0.0f, 0.0f, 1.0f);
            if (position != nullptr)
                *position = Me().mNodes[index];
            return true;
        };
        gpAPIGraph = &mGraph;
    }

    void TearDown() override
    {
        DropEnemy();
        gpAPIGraph = mpRigGraph;
        MiniBossStandIn::suiGraph = kNone;
        ArkelSenseTingle::ClearRequests();
        AttackLeafRig::TearDown();
    }

    void InstallTeleportPhysics()
    {
        // The fields behind these functions describe a single body, so a test can compare what the
        // module takes away with what it gives back. ReadyTeleport does not reset them when a test
        // builds a second enemy.
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& params) {
            params.gravity = Me().mGravity;
        };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& params) {
            Me().mGravity = params.gravity;
        };
        mPhysic.AddFlags = [](GameObjHandle, GetObjParams*, unsigned int flags) { Me().muiBodyFlags |= flags; };
        mPhysic.RemoveFlags = [](GameObjHandle, GetObjParams*, unsigned int flags) { Me().muiBodyFlags &= ~flags; };
        mPhysic.SetKeyColPrimID = [](GameObjHandle, GetObjParams*, unsigned int prim) { Me().muiKey = prim; };
        mPhysic.ColPrimCollisionFlagsEnvGet = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int {
            return Me().muiEnv;
        };
        mPhysic.ColPrimCollisionFlagsEnvAdd = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int flags) {
            Me().muiEnv |= flags;
        };
        mPhysic.ColPrimCollisionFlagsEnvRemove = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int flags) {
            Me().muiEnv &= ~flags;
        };
        // The low byte of the name serves as the index, so the names 1 to 4 in the collision
        // events lead to the primitives 1 to 4.
        mPhysic.ColPrimFindIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int crc) -> unsigned int {
            return crc & 0xFF;
        };
        mPhysic.ColPrimFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int prim, unsigned int) {
            Me().mOn.insert(prim);
        };
        mPhysic.ColPrimFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int prim, unsigned int) {
            Me().mOn.erase(prim);
        };
        // Rays down meet the ground; rays towards the hero are blocked from
        // the nodes listed as hidden.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& ray, PSRayIntersectionOut& out) -> unsigned int {
            TeleportTest& me = Me();
            // Whatever does not point straight down is a sight ray and is counted, blocked or not.
            // Only x and z of its start are compared with mHidden, so a ray may begin above its
            // node and still match.
            if (ray.rayVector.y < 0.0f && ray.rayVector.x == 0.0f && ray.rayVector.z == 0.0f) {
                out.point = BUVector3(ray.start.x, kfGround, ray.start.z);
                return me.mbGround ? 1 : 0;
            }
            ++me.muiSightRays;
            for (const BUVector3& hidden : me.mHidden)
                if (hidden.x == ray.start.x && hidden.z == ray.start.z)
                    return 1;
            return 0;
        };
    }

    static Bytes HitBlock()
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(4).U32(1).U32(2).F32(1.0f).U32(0).U16(0).U16(0);
        // The 16-bit field at 0x20 receives the distance from itself to the list that starts at
        // the current position. It must be patched before the three values are written, since Pos
        // would lie past them afterwards. The collision test expects a hit of 6, the middle value.
        w.PatchU16(0x20, static_cast<uint16_t>(w.Pos() - 0x20));
        w.U32(3).U32(6).U32(9);
        return w.Build();
    }

    static Bytes Params(const TeleportTuning& t)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(kHitName).F32(t.hiddenTime).F32(t.healthThreshold).U32(t.hiddenMode).F32(t.minFromStart);
        w.F32(t.minFromTarget).U32(kNone).U32(kNone).F32(kfFirstWarning).F32(kfSecondWarning);
        w.F32(0.0f).F32(0.25f).F32(0.0f).U32(0).F32(0.0f).U32(1).U32(0).U32(0).U32(0);
        return w.Build();
    }

    // Builds a new enemy on each call, so a module pointer from an earlier call must not be used
    // again. The graph object is made at most once per test and shared by the later enemies. With
    // graph false the enemy names kNone, and the module ends up without a graph handle.
    Teleport* ReadyTeleport(float distance, const TeleportTuning& tuning = {}, bool graph = true)
    {
        DropEnemy();
        if (graph && mpGraphObject == nullptr) {
            mpGraphObject = new GOGameObj(0, GAMEOBJ_GRAPH);
            mpGraphObject->GetHandle();
            mpGraphObject->flags |= GOGameObj::kFlagsFullyActive;
            mGameObjMgr->Register(mpGraphObject);
            mGameObjMgr->SetObjectHandle(GAMEOBJ_GRAPH, kGraphName, mpGraphObject->GetHandle());
        }
        MiniBossStandIn::suiGraph = graph ? kGraphName : kNone;
        AddResource(kParamsName, {Params(tuning)});
        SetLeaves({Block(kTeleportLeafType, {0, kParamsName, kAnimsName})});
        ReadyEnemy(distance, "MiniBossStandIn");
        mpEnemy->muiKeyPrimitive = kKeyPrimitive;
        // With a maximum of 100, health points and percent are the same number, so the tests can
        // set muiCurrent directly against the threshold of 50.
        mpEnemy->mHealth.muiMaximum = 100;
        mpEnemy->mHealth.muiCurrent = 100;
        return Module<Teleport>(Enums::ENEMYCOMBATMODULE_TELEPORT);
    }

    // The teleport started, its token granted and the vanishing over.
    void Vanish(Teleport& teleport)
    {
        Fight();
        ASSERT_TRUE(RunUntil(teleport, Teleport::kStateWaitForToken));
        // The token is granted by hand. The steps from here on pass zero time, so the full hidden
        // time is left on return and a test can add up its own steps. An ASSERT that fails in this
        // helper leaves only the helper; the calling test goes on.
        mpEnemy->mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
        Step(0.0f);
        ASSERT_EQ(teleport.GetCurrentState(0), Teleport::kStateTeleportIn);
        AnimEnd(teleport, kInCue);
        Think(0.0f);
        ASSERT_EQ(teleport.GetCurrentState(0), Teleport::kStateTeleportHidden);
    }

    BXVector3 EnemyPosition() const
    {
        BXVector3 position;
        GLAPIGameObj::GetPos(mpEnemy->mhSelf, nullptr, nullptr, nullptr, nullptr, &position);
        return position;
    }

    APIGraph mGraph{};
    APIGraph* mpRigGraph = nullptr;
    GOGameObj* mpGraphObject = nullptr;
    std::vector<BUVector3> mNodes;
    std::vector<BUVector3> mHidden;
    BUVector3 mGravity{0.0f, -9.8f, 0.0f};
    uint32_t muiBodyFlags = Teleport::kKeyPhysicFlag;
    uint32_t muiKey = kKeyPrimitive;
    uint32_t muiEnv = kEnvFlags;
    uint32_t muiSightRays = 0;
    bool mbGround = true;
    std::set<uint32_t> mOn;
};

// From the token to the reappearance: the body loses its physics while
// hidden, the spot is a node frozen at the first warning, and the enemy
// comes back there facing its target with its physics whole.
TEST_F(TeleportTest, AFullTeleportVanishesWarnsAndReappearsAtTheFrozenNode)
{
    // Ten nodes allow a redrawn spot to show up as a change; with a single node, a frozen spot and
    // a redrawn one would look alike.
    for (int i = 0; i < 10; ++i)
        mNodes.push_back(BUVector3(10.0f + static_cast<float>(i), 0.0f, 5.0f));
    Teleport* teleport = ReadyTeleport(6.0f);
    ASSERT_NE(teleport, nullptr);
    ASSERT_NE(teleport->GetGraph(), kNoGameObjHandle);
    // The primitive's environment collision as the reset left it.
    const uint32_t env = muiEnv;
    Vanish(*teleport);
    EXPECT_TRUE(Played(kInCue));
    EXPECT_TRUE(teleport->IsPhysicsRemoved());
    EXPECT_EQ(muiBodyFlags & Teleport::kKeyPhysicFlag, 0u);
    EXPECT_EQ(muiKey, BaseEnemy::kNoPrimitive);
    EXPECT_EQ(muiEnv, 0u);
    EXPECT_EQ(mGravity.y, 0.0f);
    EXPECT_FALSE(teleport->IsReachable());
    EXPECT_FALSE(teleport->CanNavigate());

    // The time left goes from 3.0 to 2.5 and then to 1.9, below the first warning's 2.0. Another
    // 0.6 leaves 1.3, and the spot must not have moved. The next 0.5 leaves 0.8, below the second
    // warning's 1.0, and the last full second ends the hidden phase.
    Step(0.5f);
    EXPECT_FALSE(teleport->IsFirstWarningDone());
    Step(0.6f);
    ASSERT_TRUE(teleport->IsFirstWarningDone());
    const BXVector3 frozen = teleport->GetSpot();
    // The nodes lie at height 0, so a y of 0.5 shows that the spot was put on the ground. An x of
    // at least 10 shows that it is a node, since the target stands at x = 0.
    EXPECT_EQ(frozen.y, kfGround);
    EXPECT_GE(frozen.x, 10.0f);
    Step(0.6f);
    EXPECT_EQ(teleport->GetSpot(), frozen);
    Step(0.5f);
    EXPECT_TRUE(teleport->IsSecondWarningDone());
    Step(1.0f);
    Think(0.0f);
    ASSERT_EQ(teleport->GetCurrentState(0), Teleport::kStateTeleportOut);
    EXPECT_TRUE(Played(kOutCue));
    EXPECT_NEAR(EnemyPosition().x, frozen.x, 1e-5f);
    EXPECT_NEAR(EnemyPosition().z, frozen.z, 1e-5f);
    // Gravity and environment collision are already back while the out cue plays. The key
    // primitive and the body flag are checked only after that cue has ended.
    EXPECT_EQ(mGravity.y, -9.8f);
    EXPECT_EQ(muiEnv, env);

    AnimEnd(*teleport, kOutCue);
    Think(0.0f);
    EXPECT_EQ(teleport->GetCurrentState(0), Teleport::kStateRest);
    EXPECT_FALSE(teleport->IsPhysicsRemoved());
    EXPECT_EQ(muiKey, kKeyPrimitive);
    EXPECT_NE(muiBodyFlags & Teleport::kKeyPhysicFlag, 0u);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
}

// At or below the health threshold the spot is the ground under the target;
// a target within 2 m (horizontally, strictly) at the second warning feels
// the tingle.
TEST_F(TeleportTest, LowHealthFollowsTheTargetAndTheTingleNeedsTheTargetOnTheSpot)
{
    // The only node is far from the target at x = 0, z = 6, so the spot tells which rule chose it.
    // A health of 50 is the threshold itself and must count as low; 51 must not.
    mNodes.push_back(BUVector3(30.0f, 0.0f, 30.0f));
    const struct {
        uint32_t health;
        bool followsTarget;
    } healths[] = {{50, true}, {49, true}, {51, false}};
    for (const auto& h : healths) {
        Teleport* teleport = ReadyTeleport(6.0f);
        ASSERT_NE(teleport, nullptr);
        mpEnemy->mHealth.muiCurrent = h.health;
        Vanish(*teleport);
        Step(0.1f);
        EXPECT_EQ(teleport->GetSpot().x == 0.0f && teleport->GetSpot().z == 6.0f, h.followsTarget) << h.health;
    }

    const struct {
        float apart;
        bool tingle;
    } distances[] = {{1.9f, true}, {2.0f, false}};
    for (const auto& d : distances) {
        Teleport* teleport = ReadyTeleport(6.0f);
        ASSERT_NE(teleport, nullptr);
        mpEnemy->mHealth.muiCurrent = 10;
        Vanish(*teleport);
        // This leaves 1.5 s: past the first warning, so the spot is fixed, but before the second,
        // so there is time to move the target. The 0.6 further down leaves 0.9 and brings the
        // second warning. The target has moved along x only, so its distance from the spot is
        // exactly d.apart.
        Step(1.5f);
        ASSERT_TRUE(teleport->IsFirstWarningDone());
        ASSERT_FALSE(teleport->IsSecondWarningDone());
        mpEnemy->mAIBank.mvTargetPosition = BXVector3(d.apart, 0.0f, 6.0f);
        // The spot stays where the target stood; the ray below it runs no more.
        mbGround = false;
        Step(0.6f);
        ASSERT_TRUE(teleport->IsSecondWarningDone());
        EXPECT_EQ(teleport->GetTingle() != Teleport::kNoTingle, d.tingle) << d.apart;
        mbGround = true;
    }
}

// A hidden time at or below the second warning's gives that warning in the
// first frame and never the first.
TEST_F(TeleportTest, AShortHiddenTimeSkipsTheFirstWarning)
{
    mNodes.push_back(BUVector3(8.0f, 0.0f, 8.0f));
    TeleportTuning tuning;
    // The limiting case, equal to the second warning's time. After 0.01 s there is 0.99 left,
    // which is below both warning times, yet only the second warning may be given. The first must
    // not follow later either.
    tuning.hiddenTime = kfSecondWarning;
    Teleport* teleport = ReadyTeleport(6.0f, tuning);
    ASSERT_NE(teleport, nullptr);
    Vanish(*teleport);
    Step(0.01f);
    EXPECT_TRUE(teleport->IsSecondWarningDone());
    EXPECT_FALSE(teleport->IsFirstWarningDone());
    Step(0.5f);
    EXPECT_FALSE(teleport->IsFirstWarningDone());
}

// A stop request cuts the vanishing or the hidden phase short; later, or
// before the token, it changes nothing.
TEST_F(TeleportTest, AStopRequestForcesAnEarlyReappearanceOnlyWhileGone)
{
    mNodes.push_back(BUVector3(8.0f, 0.0f, 8.0f));
    Teleport* teleport = ReadyTeleport(6.0f);
    ASSERT_NE(teleport, nullptr);
    Fight();
    ASSERT_TRUE(RunUntil(*teleport, Teleport::kStateWaitForToken));
    // The stop returns kResultPass whether it takes effect or not, here and in the two calls
    // below, so only the state shows the difference.
    EXPECT_EQ(Active(*teleport, Teleport::kMsgStop, nullptr), Teleport::kResultPass);
    EXPECT_EQ(teleport->GetNextState(0), Teleport::kStateWaitForToken);

    Teleport* again = ReadyTeleport(6.0f);
    ASSERT_NE(again, nullptr);
    Vanish(*again);
    EXPECT_EQ(Active(*again, Teleport::kMsgStop, nullptr), Teleport::kResultPass);
    Think(0.0f);
    ASSERT_EQ(again->GetCurrentState(0), Teleport::kStateTeleportForcedOut);
    EXPECT_TRUE(Played(kForcedCue));
    // Before the first warning it comes down where it stands.
    EXPECT_NEAR(EnemyPosition().y, kfGround, 1e-5f);
    EXPECT_EQ(Active(*again, Teleport::kMsgStop, nullptr), Teleport::kResultPass);
    EXPECT_EQ(again->GetNextState(0), Teleport::kStateTeleportForcedOut);
    AnimEnd(*again, kForcedCue);
    Think(0.0f);
    EXPECT_EQ(again->GetCurrentState(0), Teleport::kStateRest);
    EXPECT_EQ(muiKey, kKeyPrimitive);
}

// A teleport cut off while the enemy is hidden gives the body its physics
// back: gravity, key primitive, environment collision and flag 0x100.
TEST_F(TeleportTest, ATeleportCutOffWhileHiddenRestoresThePhysics)
{
    mNodes.push_back(BUVector3(8.0f, 0.0f, 8.0f));
    Teleport* teleport = ReadyTeleport(6.0f);
    ASSERT_NE(teleport, nullptr);
    const uint32_t env = muiEnv;
    Vanish(*teleport);
    Step(0.5f);
    ASSERT_TRUE(teleport->IsPhysicsRemoved());
    // Emptying the attack layer takes the module off in the middle of the hidden phase, with no
    // out cue played to its end. The physics therefore have to be restored when the module is
    // switched off.
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
    Think(0.0f);
    EXPECT_FALSE(teleport->IsPhysicsRemoved());
    EXPECT_EQ(mGravity.y, -9.8f);
    EXPECT_EQ(muiKey, kKeyPrimitive);
    EXPECT_EQ(muiEnv, env);
    EXPECT_NE(muiBodyFlags & Teleport::kKeyPhysicFlag, 0u);
}

// Without a teleport graph the random spot is the ground under the target,
// and a hidden-mode reappearance comes back where the enemy vanished, never
// at the world origin.
TEST_F(TeleportTest, AnEnemyWithoutGraphNodesNeverReappearsAtTheOrigin)
{
    Teleport* teleport = ReadyTeleport(6.0f, {}, false);
    ASSERT_NE(teleport, nullptr);
    EXPECT_EQ(teleport->GetGraph(), kNoGameObjHandle);
    Vanish(*teleport);
    Step(0.1f);
    EXPECT_EQ(teleport->GetSpot(), BXVector3(0.0f, kfGround, 6.0f));

    TeleportTuning hidden;
    hidden.hiddenMode = 1;
    Teleport* hiding = ReadyTeleport(6.0f, hidden, false);
    ASSERT_NE(hiding, nullptr);
    // The place is off the origin and above the ground's 0.5, so coming back at y = 2 shows that
    // the vanish position is used as it was, not dropped to the ground. The object's position and
    // the bank's copy are both set so that they agree.
    const BXVector3 standing(3.0f, 2.0f, -4.0f);
    GLAPIGameObj::SetPos(mpEnemy->mhSelf, nullptr, nullptr, nullptr, &standing);
    mpEnemy->mAIBank.mvPosition = standing;
    Vanish(*hiding);
    EXPECT_EQ(hiding->GetVanishPosition(), BXVector3(3.0f, 2.0f, -4.0f));
    Step(kfHiddenTime + 0.1f);
    Think(0.0f);
    ASSERT_EQ(hiding->GetCurrentState(0), Teleport::kStateTeleportOut);
    EXPECT_EQ(EnemyPosition(), BXVector3(3.0f, 2.0f, -4.0f));
}

// Hidden nodes: a blocked view makes a node the answer; with none hidden the
// farthest node scanned is taken, and the scan stops at the 32nd candidate.
TEST_F(TeleportTest, TheHiddenNodeSearchStopsAtThirtyTwoCandidates)
{
    // Forty nodes exceed the limit of 32, so index 31, at x = 31, is the last one scanned. In the
    // first search no view is blocked, and that node is the farthest of those scanned. The one at
    // 500 would win if the scan went on.
    for (int i = 0; i < 40; ++i)
        mNodes.push_back(BUVector3(static_cast<float>(i), 0.0f, 20.0f));
    // The last node lies farthest from the target but past the cut-off.
    mNodes.back() = BUVector3(500.0f, 0.0f, 20.0f);
    TeleportTuning tuning;
    tuning.hiddenMode = 1;
    Teleport* teleport = ReadyTeleport(0.0f, tuning);
    ASSERT_NE(teleport, nullptr);
    BXVector3 pos;
    BXVector3 dir;
    AsEnemy(mpObject, [&](FixtureEnemy&) {
        teleport->GetHiddenPosition(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 0.0f), pos, dir);
    });
    EXPECT_EQ(muiSightRays, Teleport::kMaxHiddenCandidates);
    EXPECT_EQ(pos, BXVector3(31.0f, 0.0f, 20.0f));

    // Node 7 is nearer than node 31, so getting it shows that a blocked view counts before
    // distance. muiSightRays keeps adding up over both searches, which is why it is compared after
    // the first one only.
    mHidden.push_back(BUVector3(7.0f, 0.0f, 20.0f));
    AsEnemy(mpObject, [&](FixtureEnemy&) {
        teleport->GetHiddenPosition(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 0.0f), pos, dir);
    });
    EXPECT_EQ(pos, BXVector3(7.0f, 0.0f, 20.0f));
    EXPECT_EQ(dir, BXVector3(0.0f, 0.0f, 1.0f));
}

// The attack primitives: three at most are switched on; a fourth is left
// off, and each one switched on hurts at most once.
TEST_F(TeleportTest, AtMostThreeAttackPrimitivesAreSwitchedOnAndEachHurtsOnce)
{
    mNodes.push_back(BUVector3(8.0f, 0.0f, 8.0f));
    Teleport* teleport = ReadyTeleport(6.0f);
    ASSERT_NE(teleport, nullptr);
    // The reset's flags on the key primitive switch on no attack.
    mOn.clear();
    // The collision events are sent while the enemy is hidden, and the primitives stay on into the
    // reappearance, where the contact is made.
    Vanish(*teleport);
    for (uint32_t primitive = 1; primitive <= 4; ++primitive) {
        const Bytes record = Block(kPlainType, {primitive, kNone});
        GLParamBlock block;
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(record.data()));
        AnimEvent_MsgData event{};
        event.muiId = Teleport::kEventCollisionOn;
        event.mpValue = &block;
        Active(*teleport, BaseEnemyModule::kMsgAnimEvent, &event);
    }
    EXPECT_EQ(teleport->GetActiveCollisionCount(), Teleport::kMaxActiveCollisions);
    EXPECT_EQ(mOn, (std::set<uint32_t>{1, 2, 3}));

    Step(kfHiddenTime + 0.1f);
    Think(0.0f);
    ASSERT_EQ(teleport->GetCurrentState(0), Teleport::kStateTeleportOut);
    PhysicPrimCollision_MsgData contact{};
    contact.otherObject = Hero();
    // Primitive 2 is one of the three that are on. The contact uses it up: the count falls from 3
    // to 2 and the primitive leaves mOn, while the other two stay ready to hurt.
    contact.receiverPrimitive = 2;
    EXPECT_EQ(Active(*teleport, PhysicPrimCollision_MsgData::kMsgId, &contact), 1u);
    EXPECT_EQ(teleport->GetActiveCollisionCount(), 2u);
    EXPECT_EQ(mOn.count(2), 0u);
    FlushAll();
    ASSERT_EQ(mHits.size(), 1u);
    EXPECT_EQ(mHits[0].flags, Teleport::kHitFlags);
    EXPECT_EQ(mHits[0].damage, 6);
}

} // namespace

} // namespace TeleportTest_cpp
