/*
 * Drives the LeapAttack module through its jump planning, build-up, flight, landing and call-off,
 * and checks what it sends out: animation plays, root scales, hero messages, hits and area blasts.
 * Each test sets its inputs, builds a new enemy with ReadyLeap and then either plans the jump
 * directly with PlanJump or lets the combat tree reach the build-up with Fight and RunUntil. The
 * fixture's logs hold the results, so tests clear them before the step they measure. Difficulty,
 * the boss-fight flag and the area manager's handle are globals that the fixture puts back after
 * each test.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/LeapAttack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "AttackLeafRig.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"

namespace LeapAttackTest_cpp {

namespace {

constexpr uint32_t kLeapLeafType = 0xA1309CF1;
constexpr uint32_t kParamsName = 0x1EA1;
constexpr uint32_t kAnimsName = 0x1EA2;
constexpr uint32_t kHitName = 0x1EA3;
constexpr uint32_t kBuildUpCue = 0xC01;
constexpr uint32_t kLeapCue = 0xC02;
constexpr uint32_t kLandCue = 0xC03;
constexpr uint32_t kHitType = 6;
constexpr uint32_t kHitElement = 1;
// At the fixture's difficulty of 0.5 the middle entry applies, so the hit and the landing blast
// are both expected to do 8.
constexpr int32_t kDamage[3] = {4, 8, 16};

// The defaults are the baseline of the expected numbers: the build-up test divides 2.0 by its
// scale and the jump test divides its distance by 10. Changing buildUpTime or leapSpeed here means
// changing those expectations too.
struct LeapTuning {
    float turnSpeed = 90.0f;
    float buildUpTime = 2.0f;
    float leapSpeed = 10.0f;
    float minLeapDistance = 0.0f;
    uint32_t overshoot = 0;
    uint32_t landingAoe = 0;
    uint32_t heavyHit = 0;
};

// Stand-in: a Skink, whose leap also goes at targets behind it.
class SkinkStandIn : public FixtureEnemy {
public:
    explicit SkinkStandIn(const BaseArgs* args) : FixtureEnemy(args) {}

    // The module asks whether it may only leap forwards and takes the answer from the payload
    // byte. Writing 0 there makes IsFrontOnly() false, and a question without a payload goes to
    // the base class like other messages.
    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (id != LeapAttack::kMsgFrontOnly || data == nullptr)
            return FixtureEnemy::HandleMessage(id, data);
        *static_cast<uint8_t*>(data) = 0;
        return 1;
    }
};

class LeapAttackTest : public AttackLeafRig {
protected:
    void SetUp() override
    {
        AttackLeafRig::SetUp();
        TestLogicClasses::Add("SkinkStandIn", &GLInstanciate<SkinkStandIn>);
        mSavedDifficulty = DDT::smfDDTValue;
        // The middle difficulty keeps the build-up scale at 1.0 and selects kDamage[1], so tests
        // that don't care about difficulty get plain numbers.
        DDT::smfDDTValue = 0.5f;
        mpAoe = Built("aoe");
        AoeManager::mhMyHandle = mpAoe->GetHandle();
        // The area manager's handle points at this test logic, so a landing blast arrives here.
        // The lambda captures nothing and finds the fixture through Current(); the data is copied,
        // so it can be checked after the message is gone.
        Logic(mpAoe)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == AoeManager::kMsgAddArea)
                static_cast<LeapAttackTest*>(Current())->mAoe = *static_cast<const AoeDataIn*>(data);
            return 1;
        };
        // The module picks cues by position: build-up, leap, landing.
        AddResource(kAnimsName, {Block(kPlainType, {kBuildUpCue, kLeapCue, kLandCue})});
        AddResource(kHitName, {HitBlock()});
        // The leap animation travels 5 m in 1 s.
        mRoots[kLeapCue] = BUVector3(0.0f, 0.0f, 5.0f);
    }

    // The build-up test's last case leaves the boss-fight flag at 1, which would fix the scale at
    // 1.0 in later tests. The manager's handle is cleared because its logic belongs to this test
    // alone.
    void TearDown() override
    {
        AoeManager::mhMyHandle = kNoGameObjHandle;
        DDT::smfDDTValue = mSavedDifficulty;
        PlayerData::smPlayerInfo.mbBossFight = 0;
        AttackLeafRig::TearDown();
    }

    static Bytes HitBlock()
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(kHitType).U32(kHitElement).U32(2).F32(1.5f).U32(1).U16(0).U16(0);
        // The 16-bit word at 0x20 holds the distance from itself to the damage table. It has to be
        // patched before the damages are written, while Pos() still marks the table's start.
        w.PatchU16(0x20, static_cast<uint16_t>(w.Pos() - 0x20));
        for (int32_t damage : kDamage)
            w.U32(static_cast<uint32_t>(damage));
        return w.Build();
    }

    static Bytes Params(const LeapTuning& t)
    {
        // The order of the writes is the record's layout. The hit block's name sits between leap
        // speed and minimum distance, so the record does not follow LeapTuning field by field.
        romwriter::ArgsRecordWriter w(kPlainType);
        w.F32(t.turnSpeed).F32(t.buildUpTime).F32(t.leapSpeed).U32(kHitName).F32(t.minLeapDistance);
        w.U32(t.overshoot).U32(t.landingAoe).U32(t.heavyHit);
        return w.Build();
    }

    // Drops the old enemy before replacing the record it was built from, then builds the new one
    // on the new leaf. Use the returned module only until the next call. A negative distance puts
    // the target behind the enemy.
    LeapAttack* ReadyLeap(float distance, const LeapTuning& tuning = {}, const char* className = "FixtureEnemy")
    {
        DropEnemy();
        AddResource(kParamsName, {Params(tuning)});
        SetLeaves({Block(kLeapLeafType, {0, kParamsName, kAnimsName})});
        ReadyEnemy(distance, className);
        return Module<LeapAttack>(Enums::ENEMYCOMBATMODULE_LEAP_ATTACK);
    }

    // Calls the planning step directly, outside the state machine, so scale and rate can be
    // checked without a build-up.
    bool PlanJump(LeapAttack& leap)
    {
        bool planned = false;
        AsEnemy(mpObject, [&](FixtureEnemy&) { planned = leap.PlayAttackAnim(); });
        return planned;
    }

    GOGameObj* mpAoe = nullptr;
    // Empty until a landing blast is sent, which lets a test tell no blast from a blast of zeros.
    std::optional<AoeDataIn> mAoe;
    float mSavedDifficulty = 0.0f;
};

// The jump's length, stretch and pace for targets near and far.
TEST_F(LeapAttackTest, TheJumpIsStretchedToItsDistanceAndLastsDistanceOverSpeed)
{
    // The leap animation travels 5 m, so the length scale is distance / 5. Below 1 the height
    // follows it (2.5 m gives 0.5); above 1 only a quarter of the excess counts: 10 m is a ratio
    // of 2 and gives 1 + 0.25 * 1 = 1.25. The minimum does not swallow the overshoot: a target at
    // 2 m with minimum 5 gives 5 m without it and 6 m with it.
    const struct {
        const char* name;
        float target;
        float minimum;
        uint32_t overshoot;
        float distance;
        float height;
    } cases[] = {
        {"near target lengthened to the minimum", 2.0f, 5.0f, 0, 5.0f, 1.0f},
        {"overshoot before the minimum", 2.0f, 5.0f, 1, 6.0f, 1.05f},
        {"twice the travel: 1.25 times as high", 10.0f, 0.0f, 0, 10.0f, 1.25f},
        {"half the travel: half as high", 2.5f, 0.0f, 0, 2.5f, 0.5f},
        {"far target", 15.0f, 5.0f, 0, 15.0f, 1.5f},
    };
    for (const auto& c : cases) {
        LeapTuning tuning;
        tuning.minLeapDistance = c.minimum;
        tuning.overshoot = c.overshoot;
        LeapAttack* leap = ReadyLeap(c.target, tuning);
        ASSERT_NE(leap, nullptr) << c.name;
        // Cleared after the enemy is ready, so the single entry expected below comes from the plan
        // itself.
        mScales.clear();
        ASSERT_TRUE(PlanJump(*leap)) << c.name;
        EXPECT_FLOAT_EQ(leap->GetLeapDistance(), c.distance) << c.name;
        ASSERT_EQ(mScales.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(mScales[0].x, c.distance / 5.0f) << c.name;
        EXPECT_FLOAT_EQ(mScales[0].y, c.height) << c.name;
        EXPECT_FLOAT_EQ(mScales[0].z, c.distance / 5.0f) << c.name;
        // Leap speed 10: the 1-second animation lasts distance / 10 s.
        ASSERT_FALSE(mPlays.empty()) << c.name;
        EXPECT_EQ(mPlays.back().muiCue, kLeapCue) << c.name;
        EXPECT_FLOAT_EQ(1.0f / mPlays.back().mfSpeed, c.distance / 10.0f) << c.name;
    }
}

// A leap animation without travel, or a target on the spot, never puts an
// infinite scale or rate into the jump.
TEST_F(LeapAttackTest, ALeapWithoutTravelOrDistancePlaysAtItsOwnLengthAndPace)
{
    // Each case puts a zero under a division: no travel would give a scale of 8 / 0, and no
    // distance would give a jump of no duration and so an endless rate.
    const struct {
        const char* name;
        float root;
        float target;
    } cases[] = {{"no travel", 0.0f, 8.0f}, {"target on the spot", 5.0f, 0.0f}};
    for (const auto& c : cases) {
        mRoots[kLeapCue] = BUVector3(0.0f, 0.0f, c.root);
        LeapAttack* leap = ReadyLeap(c.target);
        ASSERT_NE(leap, nullptr) << c.name;
        ASSERT_TRUE(PlanJump(*leap)) << c.name;
        ASSERT_FALSE(mScales.empty()) << c.name;
        EXPECT_TRUE(std::isfinite(mScales.back().x) && std::isfinite(mScales.back().y)) << c.name;
        EXPECT_TRUE(std::isfinite(mPlays.back().mfSpeed)) << c.name;
        EXPECT_GT(mPlays.back().mfSpeed, 0.0f) << c.name;
    }
    // With no travel to stretch, both scale and rate fall back to exactly 1, although the target
    // is 8 m away.
    mRoots[kLeapCue] = BUVector3(0.0f, 0.0f, 0.0f);
    LeapAttack* leap = ReadyLeap(8.0f);
    ASSERT_NE(leap, nullptr);
    PlanJump(*leap);
    EXPECT_EQ(mScales.back().x, 1.0f);
    EXPECT_EQ(mPlays.back().mfSpeed, 1.0f);
}

// The build-up lasts BuildUpTime / 0.7 at the easiest difficulty, / 1.3 at
// the hardest, BuildUpTime in a boss fight.
TEST_F(LeapAttackTest, TheBuildUpLastsItsTimeScaledByDifficulty)
{
    // The scale runs in a straight line from 0.7 to 1.3, with 1.0 at difficulty 0.5. The last case
    // repeats difficulty 0 in a boss fight, where the scale must be 1.0 instead of 0.7.
    const struct {
        float difficulty;
        uint8_t bossFight;
        float scale;
    } cases[] = {{0.0f, 0, 0.7f}, {0.5f, 0, 1.0f}, {1.0f, 0, 1.3f}, {0.0f, 1, 1.0f}};
    for (const auto& c : cases) {
        DDT::smfDDTValue = c.difficulty;
        PlayerData::smPlayerInfo.mbBossFight = c.bossFight;
        // At scale 0.7 the build-up lasts 2.0 / 0.7 = 2.86 s, so the 0.8 s animation plays at a
        // rate of 0.28.
        mDurations[kBuildUpCue] = 0.8f;
        LeapAttack* leap = ReadyLeap(6.0f);
        ASSERT_NE(leap, nullptr);
        mPlays.clear();
        Fight();
        ASSERT_TRUE(RunUntil(*leap, LeapAttack::kStateAttackBuildUp)) << c.difficulty;
        ASSERT_FALSE(mPlays.empty());
        EXPECT_EQ(mPlays.back().muiCue, kBuildUpCue);
        // 0.8 s of animation at this rate lasts 2.0 / scale seconds.
        EXPECT_FLOAT_EQ(0.8f / mPlays.back().mfSpeed, 2.0f / c.scale) << c.difficulty;
        EXPECT_EQ(mpEnemy->mbSyncHold, 0);
        EXPECT_EQ(muiContext, LeapAttack::kLeapContext);
    }
}

// A build-up without a time of its own plays at the difficulty's pace.
TEST_F(LeapAttackTest, ABuildUpWithoutTimePlaysAtAFiniteRate)
{
    LeapTuning tuning;
    // Dividing by this time would give no usable rate; at difficulty 0.5 the pace left over is
    // 1.0.
    tuning.buildUpTime = 0.0f;
    LeapAttack* leap = ReadyLeap(6.0f, tuning);
    ASSERT_NE(leap, nullptr);
    Fight();
    ASSERT_TRUE(RunUntil(*leap, LeapAttack::kStateAttackBuildUp));
    EXPECT_EQ(mPlays.back().muiCue, kBuildUpCue);
    EXPECT_EQ(mPlays.back().mfSpeed, 1.0f);
}

TEST_F(LeapAttackTest, ATargetBehindEndsTheLeapBeforeItsBuildUp)
{
    LeapAttack* leap = ReadyLeap(-6.0f);
    ASSERT_NE(leap, nullptr);
    mPlays.clear();
    Fight();
    // Steps of no length let pending state changes happen without any time passing.
    Step(0.0f);
    Step(0.0f);
    EXPECT_EQ(leap->GetCurrentState(0), LeapAttack::kStateCombat);
    EXPECT_FALSE(Played(kBuildUpCue));
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
}

TEST_F(LeapAttackTest, AnEnemyThatAllowsItLeapsAtATargetBehind)
{
    LeapAttack* leap = ReadyLeap(-6.0f, {}, "SkinkStandIn");
    ASSERT_NE(leap, nullptr);
    Fight();
    ASSERT_TRUE(RunUntil(*leap, LeapAttack::kStateAttackBuildUp));
    EXPECT_FALSE(leap->IsFrontOnly());
    EXPECT_TRUE(Played(kBuildUpCue));
    EXPECT_FALSE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
}

// From the build-up to the landing: the jump hurts the hero once, the
// landing blasts the area, and the tree thinks again.
TEST_F(LeapAttackTest, ALeapHitsOnceInTheAirBlastsTheLandingAndEnds)
{
    LeapTuning tuning;
    tuning.landingAoe = 1;
    tuning.heavyHit = 1;
    LeapAttack* leap = ReadyLeap(8.0f, tuning);
    ASSERT_NE(leap, nullptr);
    Fight();
    ASSERT_TRUE(RunUntil(*leap, LeapAttack::kStateAttackBuildUp));
    // Drops what the hero was sent during the build-up, so the counts below cover only the jump.
    mHeroIds.clear();
    AnimEnd(*leap, kBuildUpCue);
    Think(0.0f);
    ASSERT_EQ(leap->GetCurrentState(0), LeapAttack::kStateLaunchedAttack);
    EXPECT_TRUE(leap->IsHitActive());
    // The build-up's end does not call the warning off: the jump does, later.
    EXPECT_EQ(HeroGot(MeleeAttack::kMsgWarningOver), 0u);
    // The jump covers 8 m at 10 m/s and lasts 0.8 s, so the enemy is still in the air here.
    Step(0.25f);
    Step(0.0f);
    EXPECT_EQ(HeroGot(MeleeAttack::kMsgWarningOver), 1u);

    PhysicPrimCollision_MsgData contact{};
    contact.otherObject = Hero();
    contact.pointOnOther = BUVector3(0.0f, 1.0f, 7.5f);
    // Both contacts are answered with 1, but only the first may become a hit; a body in flight can
    // touch the hero in several frames.
    EXPECT_EQ(Active(*leap, PhysicPrimCollision_MsgData::kMsgId, &contact), 1u);
    EXPECT_EQ(Active(*leap, PhysicPrimCollision_MsgData::kMsgId, &contact), 1u);
    FlushAll();
    ASSERT_EQ(mHits.size(), 1u);
    const HitData& hit = mHits[0];
    EXPECT_EQ(hit.type, kHitType);
    EXPECT_EQ(hit.element, kHitElement);
    EXPECT_EQ(hit.damage, kDamage[1]);
    EXPECT_EQ(hit.flags, LeapAttack::kHitFlags | LeapAttack::kHitFlagHeavy | LeapAttack::kHitFlagMove);
    EXPECT_EQ(hit.attacker, mpEnemy->mhSelf);
    // The hit starts at the contact point, not at the enemy's position.
    EXPECT_EQ(hit.origin, BXVector3(0.0f, 1.0f, 7.5f));
    // Struck head-on, the hero is thrown aside.
    EXPECT_NEAR(std::fabs(hit.direction.x), std::sin(LeapAttack::kfDeflectAngle), 1e-5f);

    // The end of the leap animation starts the landing one, and in the same step closes the hit
    // window and sets the sync hold again.
    EXPECT_EQ(AnimEnd(*leap, kLeapCue), kLandCue);
    EXPECT_FALSE(leap->IsHitActive());
    EXPECT_EQ(mpEnemy->mbSyncHold, 1);
    // The blast is a posted message, so it reaches the test logic only after the flush.
    FlushAll();
    ASSERT_TRUE(mAoe.has_value());
    EXPECT_EQ(mAoe->mCast.radius, LeapAttack::kfLandingRadius);
    EXPECT_EQ(mAoe->mCast.objectMask, LeapAttack::kLandingMask);
    EXPECT_EQ(mAoe->mHit.muiHitFlags, LeapAttack::kLandingHitKind);
    EXPECT_EQ(mAoe->mHit.miMinDamage, kDamage[1]);
    EXPECT_EQ(mAoe->mHit.mhAttacker, mpEnemy->mhSelf);
    // The landing plays unscaled; the stretch belongs to the jump alone.
    EXPECT_EQ(mScales.back().x, 1.0f);

    AnimEnd(*leap, kLandCue);
    Think(0.0f);
    EXPECT_EQ(leap->GetCurrentState(0), LeapAttack::kStateCombat);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
}

// The hero answers the call-off through the payload of both messages.
TEST_F(LeapAttackTest, CallingTheLeapOffGivesTheHeroAnAnswerToWrite)
{
    LeapAttack* leap = ReadyLeap(6.0f);
    ASSERT_NE(leap, nullptr);
    std::vector<bool> payloads;
    // Writing through the pointer checks that the payload is real storage for an answer. One
    // call-off must send the hero both messages, hence two entries.
    mHeroAnswer = [&payloads](uint32_t id, void* data) -> uint32_t {
        if (id == MeleeAttack::kMsgWarningOver || id == MeleeAttack::kMsgCalledOff) {
            payloads.push_back(data != nullptr);
            if (data != nullptr)
                *static_cast<uint8_t*>(data) = 1;
        }
        return 1;
    };
    EXPECT_EQ(Any(*leap, MeleeAttack::kMsgCallOff, nullptr), 1u);
    EXPECT_EQ(payloads, (std::vector<bool>{true, true}));
}

} // namespace

} // namespace LeapAttackTest_cpp
