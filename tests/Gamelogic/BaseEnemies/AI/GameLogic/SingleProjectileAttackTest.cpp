/*
 * Checks an enemy's throw attack from its wait state through the start, loop and end cues, and
 * what becomes of the projectiles. Each test builds an enemy with ReadyThrow, most bring it into
 * the throw with ToThrow, and then feed it animation events and cue ends. Projectiles are copies
 * of a template running a test logic, whose message hook records launches and owner messages in
 * the fixture. A test has to set its tuning and template flags before ReadyThrow, because that
 * call builds the blocks and the enemy.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/SingleProjectileAttack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AttackLeafRig.h"
#include "CopyPackage.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"

namespace SingleProjectileAttackTest_cpp {

namespace {

constexpr uint32_t kThrowLeafType = 0xB2E8BB25;
constexpr uint32_t kAnimBlockName = 0x6B01;
constexpr uint32_t kProjBlockName = 0x6B02;
constexpr uint32_t kTemplateName = 0x6B03;
// The cues have different values so that a check on a played cue also tells which stage of the
// throw it belongs to.
constexpr uint32_t kStartCue = 0xC41;
constexpr uint32_t kLoopCue = 0xC42;
constexpr uint32_t kEndCue = 0xC43;
constexpr uint32_t kCombatCueAnim = 0xC44;
constexpr float kfThrowSpeed = 1.5f;

// The defaults describe a looping throw that does not aim, lead, repeat or tell the projectile its
// owner. A test changes just what it is about.
struct ThrowTuning {
    uint32_t loop = kLoopCue;
    uint32_t end = kEndCue;
    uint32_t projectileBlock = kProjBlockName;
    uint32_t aimAtTarget = 0;
    float leadFactor = 0.0f;
    // Negative turns repeats off, while 0 means a throw on every frame, so 0 cannot serve as the
    // off value.
    float repeatDelay = -1.0f;
    uint32_t notifyOwner = 0;
};

// One launch as the projectile saw it: the record and the way it faces.
struct Launch {
    GameObjHandle projectile;
    GameObjHandle shooter;
    // A direction, not a place: the way the projectile faced when its launch message arrived.
    BUVector3 at;
};

class SingleProjectileAttackTest : public AttackLeafRig {
protected:
    void SetUp() override
    {
        AttackLeafRig::SetUp();
        mPackage.Install();
        // The throws copy this object, so each projectile runs TestLogic and passes through the
        // construction hook below.
        mpTemplate = CopyPackage::Template(*mGameObjMgr, *Code("TestLogic"), kTemplateName);
        TestLogic::sOnConstruct = [](TestLogic& shot) {
            shot.mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
                auto& rig = *static_cast<SingleProjectileAttackTest*>(Current());
                // The hook captures nothing, so a projectile learns its own handle from the logic
                // that is current while the message is handled.
                const GameObjHandle self = GLLogicMgrBC::GetCurrentLogicOwner()->GetHandle();
                if (id == SimpleProjectileData::kMsgLaunchProjectile) {
                    Launch launch{self, static_cast<const SimpleProjectileData*>(data)->mhShooter, {}};
                    // Read inside the message, because the facing at that moment is the launch
                    // direction the tests compare.
                    GLAPIGameObj::GetPos(self, nullptr, nullptr, nullptr, &launch.at, nullptr);
                    rig.mLaunches.push_back(launch);
                }
                // The payload of this message is a bare object handle, unlike the launch message's
                // record.
                if (id == SingleProjectileAttack::kMsgProjectileOwner)
                    rig.mOwners.push_back(*static_cast<const GameObjHandle*>(data));
                return 1;
            };
        };
        // The line of fire is clear.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn&, PSRayIntersectionOut&) -> unsigned int {
            return PSRayIntersectionOut::kResultNone;
        };
        // Read through the fixture at each call, so a test can change the target's speed in the
        // middle of a throw.
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& out) {
            out = static_cast<SingleProjectileAttackTest*>(Current())->mTargetVelocity;
        };
        mpRigLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        // Answers for the template alone, and just when a test asks for a stun template; other
        // objects still get their arguments from the rig's own table.
        mLogic.GetLogicInitArgs = [](GameObjHandle handle, GetObjParams* params) -> const BaseArgs* {
            auto& rig = *static_cast<SingleProjectileAttackTest*>(Current());
            if (rig.mbStunTemplate && handle == rig.mpTemplate->GetHandle())
                return reinterpret_cast<const BaseArgs*>(rig.mStunArgs.data());
            return rig.mpRigLogic->GetLogicInitArgs(handle, params);
        };
        gpAPILogic = &mLogic;
        // The block's type is what marks a template as stun-hold; its single word is zero.
        mStunArgs = Block(SingleProjectileAttack::kStunTemplateType, {0});
        PlayerData::smHeroCombatStateFlags = SingleProjectileAttack::kHeroAttackable;
        // The hand sits 1 above the origin with unturned axes, so a throw that does not aim leaves
        // along +X.
        mBoneAxes = BXMatrix3();
        mBonePosition = BXVector3(0.0f, 1.0f, 0.0f);
    }

    void TearDown() override
    {
        // The enemy goes first, while the tables, the hook and the package it was built with are
        // still in place. The hook is cleared because it reaches for the running fixture.
        DropEnemy();
        gpAPILogic = mpRigLogic;
        TestLogic::sOnConstruct = nullptr;
        mPackage.Uninstall();
        AttackLeafRig::TearDown();
    }

    static Bytes AnimBlock(const ThrowTuning& t)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(kStartCue).U32(t.loop).U32(t.end).U32(kNone).U16(0).U16(0);
        // The speeds follow the patched field, and the patch holds their distance from it. All
        // three are equal, so the expected speed is 1.5 whichever one the module picks.
        w.PatchU16(SingleProjectileAttack::kAnimThrowSpeed,
                   static_cast<uint16_t>(w.Pos() - SingleProjectileAttack::kAnimThrowSpeed));
        w.F32(kfThrowSpeed).F32(kfThrowSpeed).F32(kfThrowSpeed);
        return w.Build();
    }

    static Bytes ProjectileBlock(const ThrowTuning& t)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(kTemplateName).U32(kNone).U32(kNone).U32(t.notifyOwner).U32(1).F32(t.leadFactor).U32(0);
        w.U32(t.aimAtTarget).F32(t.repeatDelay);
        return w.Build();
    }

    // Drops an enemy left from an earlier call first, so a test can call this in a loop. The
    // returned module belongs to the enemy and is valid until the next call or TearDown.
    SingleProjectileAttack* ReadyThrow(const ThrowTuning& t = {})
    {
        DropEnemy();
        AddResource(kAnimBlockName, {AnimBlock(t)});
        AddResource(kProjBlockName, {ProjectileBlock(t)});
        SetLeaves({Block(kThrowLeafType, {0, kAnimBlockName, t.projectileBlock})});
        ReadyEnemy(6.0f);
        return Module<SingleProjectileAttack>(Enums::ENEMYCOMBATMODULE_SINGLE_PROJECTILE_ATTACK);
    }

    // Switched on and, allowed to attack, into its throw.
    void ToThrow(SingleProjectileAttack& attack)
    {
        Fight();
        ASSERT_TRUE(RunUntil(attack, SingleProjectileAttack::kStateWait));
        // Permission is given only once the wait state is reached, so the step into the throw is
        // caused by this bit.
        mpEnemy->mEnemyBank.muiStateFlags |= SingleProjectileAttack::kBankMayAttack;
        ASSERT_TRUE(RunUntil(attack, SingleProjectileAttack::kStateThrow));
    }

    GOGameObj* mpTemplate = nullptr;
    CopyPackage mPackage;
    APILogic mLogic{};
    // Used twice: the hook passes other objects' requests on to it, and TearDown puts it back.
    APILogic* mpRigLogic = nullptr;
    Bytes mStunArgs;
    bool mbStunTemplate = false;
    BUVector3 mTargetVelocity{0.0f, 0.0f, 0.0f};
    std::vector<Launch> mLaunches;
    std::vector<GameObjHandle> mOwners;
};

// A whole throw: start cue, a projectile made and launched by events, the
// loop cue with repeats every RepeatDelay aimed with a lead taken once,
// the end cue, and a restart while the enemy may still attack.
TEST_F(SingleProjectileAttackTest, AThrowRunsStartLoopAndEndWithRepeatsAndOneLead)
{
    ThrowTuning tuning;
    tuning.aimAtTarget = 1;
    tuning.leadFactor = 0.5f;
    tuning.repeatDelay = 0.5f;
    tuning.notifyOwner = 1;
    SingleProjectileAttack* attack = ReadyThrow(tuning);
    ASSERT_NE(attack, nullptr);
    ToThrow(*attack);
    // During the throw the attack alone controls the enemy: the brain is switched off and walking
    // is refused.
    EXPECT_FALSE(mpEnemy->mCombat.GetBrain().IsActive());
    EXPECT_FALSE(attack->CanNavigate());
    EXPECT_NE(mpEnemy->mEnemyBank.muiStateFlags & SingleProjectileAttack::kBankThrowing, 0u);
    ASSERT_FALSE(mPlays.empty());
    EXPECT_EQ(mPlays.back().muiCue, kStartCue);
    EXPECT_EQ(mPlays.back().muiFlags, AnimCueParams::kNotifyEnd);
    EXPECT_EQ(mPlays.back().mfSpeed, kfThrowSpeed);

    EXPECT_EQ(Event(*attack, SingleProjectileAttack::kEventCreate), 1u);
    // Kept now because the launch empties the hand, after which the module no longer knows the
    // projectile.
    const GameObjHandle held = attack->GetProjectile();
    ASSERT_NE(held, kNoGameObjHandle);
    EXPECT_EQ(Event(*attack, SingleProjectileAttack::kEventLaunch), 1u);
    ASSERT_EQ(mLaunches.size(), 1u);
    EXPECT_EQ(mLaunches[0].projectile, held);
    EXPECT_EQ(mLaunches[0].shooter, mpEnemy->mhSelf);
    // The owner message goes out because notifyOwner is set, and exactly once for this launch.
    EXPECT_EQ(mOwners, (std::vector<GameObjHandle>{mpEnemy->mhSelf}));
    EXPECT_EQ(attack->GetProjectile(), kNoGameObjHandle);

    // The loop: the lead is the target's velocity now times the factor.
    mTargetVelocity = BUVector3(2.0f, 0.0f, 0.0f);
    // AnimEnd reports the end of one cue and returns the cue played next. The lead is taken at
    // this point: a speed of 2 times the factor 0.5 gives 1.
    EXPECT_EQ(AnimEnd(*attack, kStartCue), kLoopCue);
    EXPECT_TRUE(attack->IsRepeatActive());
    EXPECT_EQ(attack->GetLeadOffset(), BXVector3(1.0f, 0.0f, 0.0f));
    // A lead taken again would now be 5, so the unchanged 1 checked after the loop proves it was
    // taken once.
    mTargetVelocity = BUVector3(10.0f, 0.0f, 0.0f);
    // With a delay of 0.5 the repeats come due on the second and fourth frame. Together with the
    // launch by event that makes three.
    const float frames[] = {0.3f, 0.3f, 0.3f, 0.3f};
    for (float dt : frames) {
        Step(dt);
        // Delivers what the step posted, so a repeat is recorded before the next frame begins.
        FlushAll();
    }
    // Repeats after 0.6 and 1.2 s.
    ASSERT_EQ(mLaunches.size(), 3u);
    EXPECT_EQ(attack->GetLeadOffset(), BXVector3(1.0f, 0.0f, 0.0f));
    // Aimed from the hand (0, 1, 0) at the target's point plus the lead.
    EXPECT_GT(mLaunches[1].at.x, 0.0f);

    EXPECT_EQ(AnimEnd(*attack, kLoopCue), kEndCue);
    // The end cue is held, so its last pose stays until something else is played.
    EXPECT_NE(mLastEnd.muiFlags & AnimCueParams::kHold, 0u);
    EXPECT_FALSE(attack->IsRepeatActive());
    AnimEnd(*attack, kEndCue);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
    // The permission bit was never taken away, so the finished attack asks to begin again.
    EXPECT_TRUE(attack->MustRestart());
}

// Without a loop cue the attack completes when the start cue ends, and
// waits when the enemy may not attack again.
TEST_F(SingleProjectileAttackTest, WithoutALoopCueTheThrowCompletesAtTheStartCuesEnd)
{
    ThrowTuning tuning;
    tuning.loop = kNone;
    SingleProjectileAttack* attack = ReadyThrow(tuning);
    ASSERT_NE(attack, nullptr);
    ToThrow(*attack);
    // Taken away during the throw: the running throw still finishes, but no restart may follow.
    mpEnemy->mEnemyBank.muiStateFlags &= ~SingleProjectileAttack::kBankMayAttack;
    EXPECT_EQ(AnimEnd(*attack, kStartCue), kNoResourceHandle);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsActive());
    EXPECT_FALSE(attack->MustRestart());
    // Completion alone does not change the state; the next think brings the module back to waiting
    // and clears the throwing bit.
    Think(0.0f);
    EXPECT_EQ(attack->GetCurrentState(0), SingleProjectileAttack::kStateWait);
    EXPECT_EQ(mpEnemy->mEnemyBank.muiStateFlags & SingleProjectileAttack::kBankThrowing, 0u);
}

// The launch angle turns the hand's direction only without AimAtTarget.
TEST_F(SingleProjectileAttackTest, TheLaunchAngleMattersOnlyWithoutAimAtTarget)
{
    for (uint32_t aim : {0u, 1u}) {
        ThrowTuning tuning;
        tuning.aimAtTarget = aim;
        SingleProjectileAttack* attack = ReadyThrow(tuning);
        ASSERT_NE(attack, nullptr);
        ToThrow(*attack);
        // The list lives in the fixture and still holds the earlier pass's launches, while the
        // checks below rely on indices 0 and 1.
        mLaunches.clear();
        // Throws at once with no angle; the message below throws again with the angle as its
        // payload. Comparing the two shows whether the angle was used.
        Event(*attack, SingleProjectileAttack::kEventCreateAndLaunch);
        float angle = SingleProjectileAttack::skfLaunchOffset;
        Active(*attack, SingleProjectileAttack::kMsgCreateAndLaunch, &angle);
        ASSERT_EQ(mLaunches.size(), 2u) << aim;
        const BUVector3 now = mLaunches[0].at;
        const BUVector3 deferred = mLaunches[1].at;
        // With aiming, both launches point at the target and the angle has no effect.
        if (aim != 0) {
            EXPECT_NEAR(now.x, deferred.x, 1e-6f);
            EXPECT_NEAR(now.z, deferred.z, 1e-6f);
            continue;
        }
        // The hand's X axis, and the same turned 5 degrees about +Y.
        EXPECT_NEAR(now.x, 1.0f, 1e-6f);
        EXPECT_NEAR(now.z, 0.0f, 1e-6f);
        EXPECT_NEAR(deferred.x, std::cos(angle), 1e-5f);
        // Just the size of the sideways part is checked, so the test does not fix which way the
        // turn goes. For 5 degrees the parts are about 0.996 and 0.087.
        EXPECT_NEAR(std::fabs(deferred.z), std::sin(angle), 1e-5f);
    }
}

// A repeat delay of 0 throws every frame; a negative one never repeats.
TEST_F(SingleProjectileAttackTest, ARepeatDelayOfZeroThrowsEveryFrame)
{
    for (float delay : {0.0f, -1.0f}) {
        ThrowTuning tuning;
        tuning.repeatDelay = delay;
        SingleProjectileAttack* attack = ReadyThrow(tuning);
        ASSERT_NE(attack, nullptr);
        ToThrow(*attack);
        // Repeats belong to the loop, so the start cue has to end before any can come.
        AnimEnd(*attack, kStartCue);
        mLaunches.clear();
        for (int frame = 0; frame < 3; ++frame) {
            Step(0.016f);
            FlushAll();
        }
        // Three frames give three throws at a delay of 0 and none at -1.
        EXPECT_EQ(mLaunches.size(), delay == 0.0f ? 3u : 0u) << delay;
        // The list is not cleared here, so an equal count afterwards means that the extra frame
        // threw nothing. With repeats already off, the event changes nothing.
        Event(*attack, SingleProjectileAttack::kEventStopRepeats);
        Step(0.016f);
        FlushAll();
        EXPECT_EQ(mLaunches.size(), delay == 0.0f ? 3u : 0u) << delay;
    }
}

// Two creation events before a launch leave one projectile in the hand.
TEST_F(SingleProjectileAttackTest, ASecondCreationReplacesTheUnlaunchedProjectile)
{
    SingleProjectileAttack* attack = ReadyThrow();
    ASSERT_NE(attack, nullptr);
    ToThrow(*attack);
    Event(*attack, SingleProjectileAttack::kEventCreate);
    const GameObjHandle first = attack->GetProjectile();
    // Sent with the first projectile still unlaunched; the module must kill that one and keep the
    // new one.
    Event(*attack, SingleProjectileAttack::kEventCreate);
    const GameObjHandle second = attack->GetProjectile();
    ASSERT_NE(first, kNoGameObjHandle);
    ASSERT_NE(second, kNoGameObjHandle);
    EXPECT_NE(first, second);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(first, nullptr));
    EXPECT_FALSE(GLAPIGameObj::IsKilled(second, nullptr));
    // Leaving the throw kills what was not launched.
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
    // SetNextModule just names the next module; the change happens in this think, and leaving the
    // throw kills the projectile.
    Think(0.0f);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(second, nullptr));
}

// Without a projectile block the module never throws, whatever it is told.
TEST_F(SingleProjectileAttackTest, AnUnconfiguredModuleNeverThrows)
{
    ThrowTuning tuning;
    tuning.projectileBlock = kNone;
    SingleProjectileAttack* attack = ReadyThrow(tuning);
    ASSERT_NE(attack, nullptr);
    EXPECT_FALSE(attack->IsConfigured());
    Fight();
    mpEnemy->mEnemyBank.muiStateFlags |= SingleProjectileAttack::kBankMayAttack;
    // The permission bit is set and the enemy gets several frames, so the missing projectile block
    // is all that holds it back.
    for (int frame = 0; frame < 4; ++frame)
        Step(0.1f);
    EXPECT_NE(attack->GetCurrentState(0), SingleProjectileAttack::kStateThrow);
    // Sent straight to the module, past its states, to show that the event path refuses as well.
    Event(*attack, SingleProjectileAttack::kEventCreateAndLaunch);
    EXPECT_TRUE(mLaunches.empty());
    EXPECT_TRUE(attack->CanNavigate());
}

// A hero who may not be attacked stops the throw with the stand cue; an
// out-of-range hero only keeps the module waiting, its token given back.
TEST_F(SingleProjectileAttackTest, AnUnattackableHeroStopsTheThrowAndAFarOneKeepsItWaiting)
{
    SingleProjectileAttack* attack = ReadyThrow();
    ASSERT_NE(attack, nullptr);
    ToThrow(*attack);
    // Takes effect on the next step, even though the throw is already running.
    PlayerData::smHeroCombatStateFlags = 0;
    Step(0.1f);
    EXPECT_EQ(attack->GetCurrentState(0), SingleProjectileAttack::kStateWait);
    EXPECT_EQ(mPlays.back().muiCue, mpEnemy->mCombat.GetCombatAnimation());

    // The hero may be attacked again, so distance is the single reason left for waiting. The 4.0
    // below is less than the 6.0 that ReadyThrow passes to ReadyEnemy.
    PlayerData::smHeroCombatStateFlags = SingleProjectileAttack::kHeroAttackable;
    const Bytes params = Block(kPlainType, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, F(4.0f)});
    AsEnemy(mpObject,
            [&](FixtureEnemy& e) { e.mCombat.SetParams(mpSetup, reinterpret_cast<const BaseArgs*>(params.data())); });
    // The token is handed out by force, so that its return can be seen both in the flag and in the
    // message.
    mpEnemy->mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
    // Emptied so that the count below covers this one step.
    TakeLogicLog();
    Step(0.1f);
    FlushAll();
    EXPECT_EQ(attack->GetCurrentState(0), SingleProjectileAttack::kStateWait);
    EXPECT_EQ(mpEnemy->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
    EXPECT_EQ(Received("tokens", TokenManager::kMsgRangeTokenBack), 1u);
    // The block is local to this test, so it is withdrawn before it goes out of scope.
    AsEnemy(mpObject, [this](FixtureEnemy& e) { e.mCombat.SetParams(mpSetup, nullptr); });
}

// A stun-hold template makes the enemy's combat use attack tokens.
TEST_F(SingleProjectileAttackTest, AStunHoldTemplateSetsTheTokenFlag)
{
    for (bool stun : {false, true}) {
        // Must come before ReadyThrow, since the template's arguments are looked up while the
        // enemy is made ready. Each pass builds a new enemy, so the flag is not left over from the
        // pass before.
        mbStunTemplate = stun;
        SingleProjectileAttack* attack = ReadyThrow();
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->IsStunTemplate(), stun);
        EXPECT_EQ(mpEnemy->mCombat.mbUsesTokenManager, stun);
    }
}

} // namespace

} // namespace SingleProjectileAttackTest_cpp
