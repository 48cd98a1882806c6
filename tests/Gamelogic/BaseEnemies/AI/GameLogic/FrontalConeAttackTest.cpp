/*
 * Runs the cone attack inside an enemy rig and checks it from outside, through its states,
 * animations, fired action lists and sent messages. The fixture writes the module's tuning as
 * binary records, which are put in place before the leaves are set and the enemy is readied. From
 * there Fight, Think, Step and AnimEnd move the module through anticipation, attack and recovery.
 * Messages to the damage over time manager and to the pools end up in logs on the fixture, which
 * the tests read after FlushAll.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/FrontalConeAttack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "AttackLeafRig.h"
#include "CopyPackage.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"

namespace FrontalConeAttackTest_cpp {

namespace {

constexpr uint32_t kConeLeafType = 0x3846B01D;
constexpr uint32_t kConeName = 0x3C01;
constexpr uint32_t kAnimsName = 0x3C02;
constexpr uint32_t kHitName = 0x3C03;
constexpr uint32_t kPoolName = 0x3C04;
constexpr uint32_t kAnticipationCue = 0xC31;
constexpr uint32_t kAttackCue = 0xC32;
constexpr uint32_t kRecoveryCue = 0xC33;
constexpr uint32_t kAnticipationAction = 0x5801;
constexpr uint32_t kAnticipationEndAction = 0x5802;
constexpr uint32_t kAttackStartAction = 0x5803;
constexpr uint32_t kAttackEndAction = 0x5804;
// Damage by difficulty. SetUp fixes the difficulty at 0.5, where the middle entry, 4, is expected.
constexpr int32_t kDamage[3] = {2, 4, 8};
constexpr float kfRange = 5.0f;

// What a test may change in the cone record before ReadyCone builds it. The range is not here: it
// stays at kfRange for every test.
struct ConeTuning {
    float halfAngle = 60.0f;
    float tick = 0.5f;
    uint32_t hit = kHitName;
    bool pool = true;
};

class FrontalConeAttackTest : public AttackLeafRig {
protected:
    void SetUp() override
    {
        AttackLeafRig::SetUp();
        // The difficulty is a static that outlives the test, so TearDown puts the old value back.
        mSavedDifficulty = DDT::smfDDTValue;
        DDT::smfDDTValue = 0.5f;
        mpDoT = Built("dot");
        DoTManager::smhMyHandle = mpDoT->GetHandle();
        // The handler captures nothing and finds the running fixture through Current(). It keeps
        // both the order of starts and stops and the set of sources still running, so a test can
        // check the sequence as well as what is left at the end.
        Logic(mpDoT)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            auto& rig = *static_cast<FrontalConeAttackTest*>(Current());
            if (id == DoTManager::kMsgAdd) {
                const auto& dot = *static_cast<const DoTDataIn*>(data);
                rig.mDots.push_back(dot);
                rig.mDotLog.push_back("start");
                // Being a set, this counts a source started twice once, and removing a source that
                // was never added changes nothing.
                rig.mRunning.insert(dot.mhSource);
            }
            if (id == DoTManager::kMsgRemoveSource) {
                rig.mDotLog.push_back("stop");
                rig.mRunning.erase(*static_cast<const GameObjHandle*>(data));
            }
            return 1;
        };
        mPackage.Install();
        mpPool = CopyPackage::Template(*mGameObjMgr, *Code("TestLogic"), kPoolName);
        // The pool objects are made by the attack itself, out of the test's reach, so their
        // handler is attached as they are constructed. The hook is static and has to be cleared in
        // TearDown, or it would act on objects of later tests.
        TestLogic::sOnConstruct = [](TestLogic& pool) {
            pool.mOnMessage = [](TestLogic&, uint32_t id, void*) -> uint32_t {
                // The pool runs as the current object while it handles the message.
                if (id == FrontalConeAttack::kMsgStartPool)
                    static_cast<FrontalConeAttackTest*>(Current())->mPoolsStarted.push_back(
                        GLLogicMgrBC::GetCurrentLogicOwner()->GetHandle());
                return 1;
            };
        };
        AddResource(kAnimsName, {Block(kPlainType, {kAnticipationCue, kAttackCue, kRecoveryCue})});
        AddResource(kHitName, {HitBlock()});
    }

    void TearDown() override
    {
        // The enemy goes first, while the construct hook, the package and the manager's handle are
        // still in place.
        DropEnemy();
        TestLogic::sOnConstruct = nullptr;
        mPackage.Uninstall();
        DoTManager::smhMyHandle = kNoGameObjHandle;
        DDT::smfDDTValue = mSavedDifficulty;
        AttackLeafRig::TearDown();
    }

    static Bytes HitBlock()
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(3).U32(1).U32(2).F32(0.75f).U32(1).U16(0).U16(0);
        // A link holds the distance from its own position to its data. The damage table starts
        // right behind the four bytes of the link, at 0x24, so the value written here is 0x24 -
        // 0x20 = 4.
        w.PatchU16(0x20, static_cast<uint16_t>(w.Pos() - 0x20));
        for (int32_t damage : kDamage)
            w.U32(static_cast<uint32_t>(damage));
        return w.Build();
    }

    // The cone block: four action lists, the pool list and the
    // anticipation speed 2 at every difficulty.
    static Bytes ConeBlock(const ConeTuning& t)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.F32(kfRange).U32(t.hit).F32(t.halfAngle).F32(t.tick);
        // Offset and count of every link start at zero, which leaves a list empty unless it is
        // patched below. The data behind the links has to follow this fixed part, because the
        // offsets are unsigned and count forward.
        for (int list = 0; list < 5; ++list)
            w.U16(0).U16(0);
        w.U16(0).U16(0);
        const std::pair<uint32_t, uint32_t> lists[] = {
            {FrontalConeAttack::kConeAttackStartActions, kAttackStartAction},
            {FrontalConeAttack::kConeAttackEndActions, kAttackEndAction},
            {FrontalConeAttack::kConeAnticipationActions, kAnticipationAction},
            {FrontalConeAttack::kConeAnticipationEndActions, kAnticipationEndAction}};
        w.PatchU16(FrontalConeAttack::kConeAnticipationAnimSpeed,
                   static_cast<uint16_t>(w.Pos() - FrontalConeAttack::kConeAnticipationAnimSpeed));
        // Three equal speeds, so the expected 2 does not depend on which difficulty is picked.
        w.F32(2.0f).F32(2.0f).F32(2.0f);
        if (t.pool) {
            w.PatchU16(FrontalConeAttack::kConePoolObjects,
                       static_cast<uint16_t>(w.Pos() - FrontalConeAttack::kConePoolObjects));
            // Both entries name the same template, so the pool looks the same whichever entry is
            // used. One attack is still expected to start a single pool.
            w.PatchU16(FrontalConeAttack::kConePoolObjects + 2, 2);
            w.U32(kPoolName).U32(kPoolName);
        }
        for (const auto& [offset, id] : lists) {
            w.PatchU16(offset, static_cast<uint16_t>(w.Pos() - offset));
            w.PatchU16(offset + 2, 1);
            // One action entry: its header, the listener's name and a link to a nested record that
            // is nothing but a header. The action's id sits in the type word of that header, and
            // it is what the listener's log is compared with.
            w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
            const uint32_t action = w.Pos();
            w.U16(0).U16(0);
            w.PatchU16(action, static_cast<uint16_t>(w.Pos() - action));
            w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(id).U32(1);
        }
        return w.Build();
    }

    // Builds a fresh enemy with the given tuning and can be called again within a test. The
    // earlier enemy is dropped first, so a module pointer from a previous call must not be used
    // any more.
    FrontalConeAttack* ReadyCone(const ConeTuning& t = {})
    {
        DropEnemy();
        AddResource(kConeName, {ConeBlock(t)});
        SetLeaves({Block(kConeLeafType, {0, kConeName, kAnimsName})});
        // A distance of 3 puts the hero inside the cone's range of 5 from the start.
        ReadyEnemy(3.0f);
        mpEnemy->mAIBank.mvAxisY = BXVector3(0.0f, 1.0f, 0.0f);
        return Module<FrontalConeAttack>(Enums::ENEMYCOMBATMODULE_FRONTAL_CONE_ATTACK);
    }

    // Changes the position in the enemy's AI bank and leaves the hero object where it is.
    void TargetTo(const BXVector3& position) { mpEnemy->mAIBank.mvTargetPosition = position; }

    // Keeps the log lines that start with "list " and cuts off those five characters. Taking the
    // log also empties it, so a second call returns just what was fired since the first.
    std::vector<std::string> Lists()
    {
        std::vector<std::string> lists;
        for (const std::string& line : TakeLog())
            if (line.rfind("list ", 0) == 0)
                lists.push_back(line.substr(5));
        return lists;
    }

    // Switched on, wound up and in its attack.
    void ToAttack(FrontalConeAttack& cone)
    {
        Fight();
        // A failed ASSERT in here leaves this helper but not the calling test, which then runs on.
        ASSERT_TRUE(RunUntil(cone, FrontalConeAttack::kStateAnticipation));
        EXPECT_EQ(AnimEnd(cone, kAnticipationCue), kAttackCue);
        // A think of zero length lets the state change happen without any attack time passing.
        Think(0.0f);
        ASSERT_EQ(cone.GetCurrentState(0), FrontalConeAttack::kStateAttack);
    }

    GOGameObj* mpDoT = nullptr;
    GOGameObj* mpPool = nullptr;
    CopyPackage mPackage;
    std::vector<DoTDataIn> mDots;
    std::vector<std::string> mDotLog;
    std::set<GameObjHandle> mRunning;
    std::vector<GameObjHandle> mPoolsStarted;
    float mSavedDifficulty = 0.0f;
};

// The cone: within range (strictly), within 1 m up or down, and strictly
// inside the half-angle.
TEST_F(FrontalConeAttackTest, TheConeTakesTargetsStrictlyInsideItsRangeHeightAndAngle)
{
    // The limits differ: exactly 1 m up is still in, but exactly 5 m away is out. For the angle,
    // (2, 0, 2) lies 45 degrees off and is in, while (2, 0, 1) lies about 63.4 degrees off and is
    // out. With a half-angle of 0 even a target straight ahead is out, as 0 is not less than 0. A
    // target on the spot gives no direction to measure, so that case pins down the answer.
    const struct {
        const char* name;
        float halfAngle;
        BXVector3 target;
        bool in;
    } cases[] = {
        {"straight ahead", 60.0f, BXVector3(0.0f, 0.0f, 3.0f), true},
        {"one metre up", 60.0f, BXVector3(0.0f, 1.0f, 3.0f), true},
        {"just over a metre down", 60.0f, BXVector3(0.0f, -1.01f, 3.0f), false},
        {"at the range", 60.0f, BXVector3(0.0f, 0.0f, kfRange), false},
        {"beyond the range", 60.0f, BXVector3(0.0f, 0.0f, 6.0f), false},
        {"inside the angle", 60.0f, BXVector3(2.0f, 0.0f, 2.0f), true},
        {"outside the angle", 60.0f, BXVector3(2.0f, 0.0f, 1.0f), false},
        {"behind", 60.0f, BXVector3(0.0f, 0.0f, -2.0f), false},
        {"on the edge of a zero cone", 0.0f, BXVector3(0.0f, 0.0f, 2.0f), false},
        {"on the spot, taken as straight ahead", 60.0f, BXVector3(0.0f, 0.0f, 0.0f), true},
    };
    for (const auto& c : cases) {
        ConeTuning tuning;
        tuning.halfAngle = c.halfAngle;
        FrontalConeAttack* cone = ReadyCone(tuning);
        ASSERT_NE(cone, nullptr) << c.name;
        TargetTo(c.target);
        bool in = false;
        AsEnemy(mpObject, [&](FixtureEnemy&) { in = cone->IsTargetInRange(); });
        EXPECT_EQ(in, c.in) << c.name;
    }
}

// The target walks out of the cone and back in during one attack: the
// damage over time ends and starts again; the attack's end ends it and
// leaves a pool ahead of the enemy.
TEST_F(FrontalConeAttackTest, DamageOverTimeFollowsTheTargetInAndOutOfTheCone)
{
    FrontalConeAttack* cone = ReadyCone();
    ASSERT_NE(cone, nullptr);
    ToAttack(*cone);
    EXPECT_FALSE(mpEnemy->mCombat.GetBrain().IsActive());
    // Positions one and two are in the cone, three and four lie beyond the range of 5, and five is
    // in again. Five steps therefore give three messages, because nothing is sent while the target
    // stays on the same side.
    const BXVector3 path[] = {BXVector3(0.0f, 0.0f, 3.0f), BXVector3(0.5f, 0.0f, 3.0f), BXVector3(0.0f, 0.0f, 8.0f),
                              BXVector3(0.0f, 0.0f, 9.0f), BXVector3(0.0f, 0.0f, 2.0f)};
    for (const BXVector3& at : path) {
        TargetTo(at);
        Step(0.1f);
    }
    FlushAll();
    EXPECT_EQ(mDotLog, (std::vector<std::string>{"start", "stop", "start"}));
    ASSERT_FALSE(mDots.empty());
    const DoTDataIn& dot = mDots[0];
    EXPECT_EQ(dot.mHit.type, 3u);
    EXPECT_EQ(dot.mHit.damage, kDamage[1]);
    EXPECT_EQ(dot.mHit.flags, FrontalConeAttack::kHitFlags | FrontalConeAttack::kHitFlagMoving);
    EXPECT_FALSE(dot.mHit.setting3);
    EXPECT_EQ(dot.mHit.attacker, mpEnemy->mhSelf);
    EXPECT_EQ(dot.mfInterval, 0.5f);
    // The damage has no end of its own, so it lasts until the module sends the stop for its
    // source.
    EXPECT_EQ(dot.mfRemaining, FrontalConeAttack::kfEndless);
    EXPECT_EQ(dot.mhTarget, Hero());
    EXPECT_EQ(dot.mhSource, mpEnemy->mhSelf);

    // The attack animation ends: thinking resumes, recovery follows; the
    // recovery's end starts the cycle over, leaving the attack.
    EXPECT_EQ(AnimEnd(*cone, kAttackCue), kRecoveryCue);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsActive());
    AnimEnd(*cone, kRecoveryCue);
    Think(0.0f);
    FlushAll();
    EXPECT_EQ(cone->GetCurrentState(0), FrontalConeAttack::kStateAnticipation);
    EXPECT_EQ(mDotLog.back(), "stop");
    EXPECT_TRUE(mRunning.empty());
    ASSERT_EQ(mPoolsStarted.size(), 1u);
    BUVector3 position;
    GLAPIGameObj::GetPos(mPoolsStarted[0], nullptr, nullptr, nullptr, nullptr, &position);
    // The last target stood at z 2, so a pool at z 1 was not simply put on the target.
    EXPECT_NEAR(position.z, 1.0f, 1e-5f);
    EXPECT_FALSE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
}

// Switched off in the middle of its attack, the module leaves no damage
// over time behind in the manager.
TEST_F(FrontalConeAttackTest, SwitchingOffDuringTheAttackLeavesNoDamageOverTime)
{
    FrontalConeAttack* cone = ReadyCone();
    ASSERT_NE(cone, nullptr);
    ToAttack(*cone);
    Step(0.1f);
    FlushAll();
    ASSERT_EQ(mRunning.size(), 1u);
    // This only requests the switch; the module is left during the think that follows.
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
    Think(0.0f);
    FlushAll();
    EXPECT_EQ(mpEnemy->mCombat.GetCurrentAttack(), nullptr);
    EXPECT_TRUE(mRunning.empty());
    EXPECT_FALSE(cone->IsDotRunning());
}

// A tick of 0.05 s or less asks for no damage over time, but the module
// still counts one and ends it.
TEST_F(FrontalConeAttackTest, TooShortATickStartsNothingButStillEnds)
{
    ConeTuning tuning;
    tuning.tick = 0.05f;
    FrontalConeAttack* cone = ReadyCone(tuning);
    ASSERT_NE(cone, nullptr);
    ToAttack(*cone);
    Step(0.1f);
    EXPECT_TRUE(cone->IsDotRunning());
    TargetTo(BXVector3(0.0f, 0.0f, 9.0f));
    Step(0.1f);
    FlushAll();
    // The stop arrives without a start before it, which the manager has to tolerate.
    EXPECT_EQ(mDotLog, (std::vector<std::string>{"stop"}));
}

// The wind-up against the hero fires its warning actions, plays at the
// difficulty's speed and resets the time since the last cone; its end
// fires the end actions.
TEST_F(FrontalConeAttackTest, TheWindUpWarnsTheHeroAndPlaysAtItsSpeed)
{
    FrontalConeAttack* cone = ReadyCone();
    ASSERT_NE(cone, nullptr);
    // Any value other than zero will do, so that the reset can be seen.
    mpEnemy->mCombatBank.mfTimeSinceFrontCone = 7.0f;
    Fight();
    ASSERT_TRUE(RunUntil(*cone, FrontalConeAttack::kStateAnticipation));
    FlushAll();
    EXPECT_EQ(Lists(), (std::vector<std::string>{EnemyRig::Hex(kAnticipationAction)}));
    ASSERT_FALSE(mPlays.empty());
    EXPECT_EQ(mPlays.back().muiCue, kAnticipationCue);
    EXPECT_EQ(mPlays.back().mfSpeed, 2.0f);
    EXPECT_EQ(mPlays.back().mucTransition, 2);
    EXPECT_EQ(mpEnemy->mCombatBank.mfTimeSinceFrontCone, 0.0f);
    AnimEnd(*cone, kAnticipationCue);
    Think(0.0f);
    FlushAll();
    // The order matters: the end of the wind-up fires before the start of the attack, both within
    // one think.
    EXPECT_EQ(Lists(),
              (std::vector<std::string>{EnemyRig::Hex(kAnticipationEndAction), EnemyRig::Hex(kAttackStartAction)}));
    EXPECT_EQ(cone->GetTingle(), FrontalConeAttack::kNoTingle);
}

// Without a hit record the module enters no state.
TEST_F(FrontalConeAttackTest, WithoutAHitRecordNothingRuns)
{
    ConeTuning tuning;
    tuning.hit = kNone;
    FrontalConeAttack* cone = ReadyCone(tuning);
    ASSERT_NE(cone, nullptr);
    Fight();
    Step(0.1f);
    // 0xFFFF is the value of a layer that has no state.
    EXPECT_EQ(cone->GetCurrentState(0), 0xFFFFu);
    FlushAll();
    EXPECT_TRUE(mDotLog.empty());
}

} // namespace

} // namespace FrontalConeAttackTest_cpp
