/*
 * Drives the AoeAttack module through a one-leaf combat tree and checks the area request it sends,
 * the action lists it fires, the point it looks at and how it gives control back. ReadyAoe writes
 * the parameter blocks from an AoeTuning and builds a fresh enemy on them; Fight and RunUntil then
 * bring the module to its attack state, and Event plays the part of the animation. Area requests
 * end up in mAreas through a recorder in the area manager's place, and fired lists in the rig's
 * log. Posted messages must be flushed before either is read.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/AoeAttack.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AttackLeafRig.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"

namespace AoeAttackTest_cpp {

namespace {

constexpr uint32_t kAoeLeafType = 0xEFF31AD2;
constexpr uint32_t kParamsName = 0x2A01;
constexpr uint32_t kAnimName = 0x2A02;
constexpr uint32_t kActionsName = 0x2A03;
constexpr uint32_t kHitName = 0x2A04;
constexpr uint32_t kCombatParamsName = 0x2A05;
constexpr uint32_t kAoeCue = 0xC21;
constexpr uint32_t kStartAction = 0x5701;
constexpr uint32_t kEndAction = 0x5702;
constexpr uint32_t kBuildUpEndAction = 0x5703;
constexpr uint32_t kHitType = 9;
constexpr uint32_t kHitElement = 2;
// One damage value per difficulty step; with the difficulty set to 0.5 the tests expect the middle
// one, 20, as both minimum and maximum.
constexpr int32_t kDamage[3] = {10, 20, 40};
constexpr float kfRadius = 6.5f;

// The words that follow the radius in the area block, in the order ReadyAoe writes them, except
// moving, which belongs to the hit block. The defaults give a complete attack, so a test changes
// just what it is about.
struct AoeTuning {
    uint32_t hit = kHitName;
    uint32_t walls = 1;
    uint32_t turn = 1;
    uint32_t syncDuring = 0;
    uint32_t syncAfter = 0;
    uint32_t noTingle = 0;
    uint32_t moving = 1;
};

// A block of words from +0x0c, with one-action lists at the given offsets
// each firing an action of its id at the listener.
EnemyRig::Bytes AoeBlockWithLists(const std::vector<uint32_t>& words,
                                  const std::vector<std::pair<uint32_t, uint32_t>>& lists)
{
    romwriter::ArgsRecordWriter w(EnemyRig::kPlainType);
    for (uint32_t word : words)
        w.U32(word);
    for (const auto& [offset, id] : lists) {
        // A list is reached by a 16-bit distance from its own word, followed by its count. With
        // two words the first list starts at 0x14, so the word at 0x0C holds 8. An entry takes 32
        // bytes, so the second starts at 0x34 and the word at 0x10 holds 0x24.
        w.PatchU16(offset, static_cast<uint16_t>(w.Pos() - offset));
        w.PatchU16(offset + 2, 1);
        w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(EnemyRig::kListenerName);
        const uint32_t action = w.Pos();
        w.U16(0).U16(0);
        // The action's own record follows directly, so this distance is 4.
        w.PatchU16(action, static_cast<uint16_t>(w.Pos() - action));
        w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(id).U32(1);
    }
    return w.Build();
}

class AoeAttackTest : public AttackLeafRig {
protected:
    void SetUp() override
    {
        AttackLeafRig::SetUp();
        mSavedDifficulty = DDT::smfDDTValue;
        // Fixes the difficulty that the damage is chosen by; the old value is kept because the
        // variable is static and shared with other tests.
        DDT::smfDDTValue = 0.5f;
        mpAoe = Built("aoe");
        AoeManager::mhMyHandle = mpAoe->GetHandle();
        Logic(mpAoe)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // The cast holds because Current() is this fixture while its tests run. The record is
            // copied, so it can still be read after the message is gone.
            if (id == AoeManager::kMsgAddArea)
                static_cast<AoeAttackTest*>(Current())->mAreas.push_back(*static_cast<const AoeDataIn*>(data));
            return 1;
        };
        // Set after the base SetUp, which fills mPhysic from the rig's table and would overwrite
        // it.
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& out) {
            out = static_cast<AoeAttackTest*>(Current())->mTargetVelocity;
        };
        AddResource(kAnimName, {Block(kPlainType, {kAoeCue})});
        AddResource(kActionsName, {AoeBlockWithLists({0, 0}, {{0x0C, kStartAction}, {0x10, kEndAction}})});
        AddResource(kCombatParamsName,
                    {AoeBlockWithLists({0, 0, 0, 0, 0, 0, 0, 0},
                                       {{EnemyCombatModule::kParamsAttackBuildUpEndActions, kBuildUpEndAction}})});
    }

    void TearDown() override
    {
        AoeManager::mhMyHandle = kNoGameObjHandle;
        DDT::smfDDTValue = mSavedDifficulty;
        PlayerData::smuiHeroStateFlags = 0;
        AttackLeafRig::TearDown();
    }

    static Bytes HitBlock(uint32_t moving)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(kHitType).U32(kHitElement).U32(2).F32(1.5f).U32(moving).U16(0).U16(0);
        // Five words from 0x0C end at 0x20, where the damage table's distance stands; the table
        // starts at 0x24, so the distance is 4.
        w.PatchU16(0x20, static_cast<uint16_t>(w.Pos() - 0x20));
        for (int32_t damage : kDamage)
            w.U32(static_cast<uint32_t>(damage));
        return w.Build();
    }

    AoeAttack* ReadyAoe(const AoeTuning& t = {})
    {
        // The old enemy points into the blocks that the next lines replace, so it has to go first.
        DropEnemy();
        AddResource(kHitName, {HitBlock(t.moving)});
        AddResource(kParamsName,
                    {Block(kPlainType, {F(kfRadius), t.hit, t.walls, t.turn, t.syncDuring, t.syncAfter, t.noTingle})});
        SetLeaves({Block(kAoeLeafType, {0, kParamsName, kAnimName, kActionsName})});
        ReadyEnemy(4.0f);
        // ReadyEnemy passes no combat parameters; they are added here so that the end-of-wind-up
        // actions can be found.
        AsEnemy(mpObject, [this](FixtureEnemy& e) { e.mCombat.SetParams(mpSetup, First(kCombatParamsName)); });
        return Module<AoeAttack>(Enums::ENEMYCOMBATMODULE_AOE_ATTACK);
    }

    std::vector<std::string> Lists()
    {
        std::vector<std::string> lists;
        // TakeLog empties the whole log, so lines of other kinds are dropped here too.
        for (const std::string& line : TakeLog())
            if (line.rfind("list ", 0) == 0)
                lists.push_back(line.substr(5));
        return lists;
    }

    void SwitchOff()
    {
        // Putting no module on the attack layer is only a request; Think carries it out, and the
        // flush delivers what the module posts on leaving.
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
        Think(0.0f);
        FlushAll();
    }

    GOGameObj* mpAoe = nullptr;
    std::vector<AoeDataIn> mAreas;
    BUVector3 mTargetVelocity{0.0f, 0.0f, 0.0f};
    float mSavedDifficulty = 0.0f;
};

// The blast asks the area manager for the record the area block describes.
TEST_F(AoeAttackTest, TheBlastEventSendsTheAreaRequestOfTheBlock)
{
    AoeAttack* aoe = ReadyAoe();
    ASSERT_NE(aoe, nullptr);
    Fight();
    ASSERT_TRUE(RunUntil(*aoe, AoeAttack::kStateAoe));
    // The tree rests while the attack runs and wakes when the animation has ended, as the end of
    // this test checks.
    EXPECT_FALSE(mpEnemy->mCombat.GetBrain().IsActive());
    ASSERT_FALSE(mPlays.empty());
    EXPECT_EQ(mPlays.back().muiCue, kAoeCue);
    EXPECT_EQ(mPlays.back().muiFlags, AnimCueParams::kNotifyEnd);
    EXPECT_EQ(mPlays.back().mucTransition, 0);
    EXPECT_EQ(mPlays.back().muiTransitionFlags, 3u);
    FlushAll();
    EXPECT_EQ(Lists(), (std::vector<std::string>{EnemyRig::Hex(kStartAction)}));

    EXPECT_EQ(Event(*aoe, AoeAttack::kEventBlast), 1u);
    FlushAll();
    ASSERT_EQ(mAreas.size(), 1u);
    const AoeDataIn& area = mAreas[0];
    EXPECT_EQ(area.mCast.tag, AoeAttack::kBlastCastTag);
    EXPECT_EQ(area.mCast.radius, kfRadius);
    EXPECT_EQ(area.mCast.objectMask, AoeAttack::kBlastMask);
    EXPECT_EQ(area.muiAreaFlags, AoeDataIn::kFlagAskOwner | AoeDataIn::kFlagWallsBlock);
    EXPECT_EQ(area.mHit.muiType, kHitType);
    EXPECT_EQ(area.mHit.miMinDamage, kDamage[1]);
    EXPECT_EQ(area.mHit.miMaxDamage, kDamage[1]);
    EXPECT_EQ(area.mHit.muiHitFlags, AoeAttack::kBlastHitKindMoving);
    EXPECT_EQ(area.mHit.mhAttacker, mpEnemy->mhSelf);
    EXPECT_EQ(area.mHit.mfSetting2, 1.0f);
    EXPECT_TRUE(aoe->IsBlastDone());
    // The blast itself ends the wind-up, so this list fires now and not when the attack stops.
    EXPECT_EQ(Lists(), (std::vector<std::string>{EnemyRig::Hex(kBuildUpEndAction)}));

    EXPECT_EQ(AnimEnd(*aoe, kAoeCue), kNoResourceHandle);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsActive());
}

// Walls and the moving-hit flag change the request's flags and hit kind.
TEST_F(AoeAttackTest, WallsAndTheMovingFlagChooseTheRequestFlags)
{
    // Each input is switched on alone, to show that walls affect just the area flags and moving
    // just the hit kind.
    const struct {
        uint32_t walls;
        uint32_t moving;
        uint32_t flags;
        uint32_t kind;
    } cases[] = {
        {0, 0, AoeDataIn::kFlagAskOwner, AoeAttack::kBlastHitKind},
        {1, 0, AoeDataIn::kFlagAskOwner | AoeDataIn::kFlagWallsBlock, AoeAttack::kBlastHitKind},
        {0, 1, AoeDataIn::kFlagAskOwner, AoeAttack::kBlastHitKindMoving},
    };
    for (const auto& c : cases) {
        AoeTuning tuning;
        tuning.walls = c.walls;
        tuning.moving = c.moving;
        AoeAttack* aoe = ReadyAoe(tuning);
        ASSERT_NE(aoe, nullptr);
        Fight();
        ASSERT_TRUE(RunUntil(*aoe, AoeAttack::kStateAoe));
        // The list belongs to the fixture and would otherwise still hold the previous case's
        // request.
        mAreas.clear();
        Event(*aoe, AoeAttack::kEventBlast);
        FlushAll();
        ASSERT_EQ(mAreas.size(), 1u);
        EXPECT_EQ(mAreas[0].muiAreaFlags, c.flags) << c.walls << c.moving;
        EXPECT_EQ(mAreas[0].mHit.muiHitFlags, c.kind) << c.walls << c.moving;
    }
}

// Switched off before its blast, the attack sends no area request and
// fires the end-of-wind-up actions once; after a blast they do not fire
// again.
TEST_F(AoeAttackTest, TheWindUpEndActionsFireOnceWhetherOrNotTheBlastWentOff)
{
    for (bool blast : {false, true}) {
        AoeAttack* aoe = ReadyAoe();
        ASSERT_NE(aoe, nullptr);
        Fight();
        ASSERT_TRUE(RunUntil(*aoe, AoeAttack::kStateAoe));
        FlushAll();
        // Throws away the start actions, so that the counts below cover the blast and the
        // switch-off.
        Lists();
        mAreas.clear();
        if (blast)
            Event(*aoe, AoeAttack::kEventBlast);
        SwitchOff();
        EXPECT_EQ(mAreas.size(), blast ? 1u : 0u);
        const std::vector<std::string> lists = Lists();
        // With a blast this action comes from the blast, without one from leaving the state; in
        // both cases the total is one.
        EXPECT_EQ(std::count(lists.begin(), lists.end(), EnemyRig::Hex(kBuildUpEndAction)), 1) << blast;
        EXPECT_EQ(std::count(lists.begin(), lists.end(), EnemyRig::Hex(kEndAction)), 1) << blast;
        EXPECT_EQ(aoe->GetTingle(), AoeAttack::kNoTingle);
    }
}

// The enemy turns to where its target heads: a slow target's full
// velocity, a fast one's direction one unit long, never up or down.
TEST_F(AoeAttackTest, TheLookPointLeadsTheTargetByAtMostOneUnit)
{
    // The target stands at z = 4. The velocity (3, 7, 4) loses its height, leaving a length of 5,
    // so it shortens to (0.6, 0, 0.8) and the point is (0.6, 0, 4.8). A purely vertical velocity
    // leaves nothing to add, and must not lead to a division by zero length.
    const struct {
        BUVector3 velocity;
        BXVector3 look;
    } cases[] = {
        {BUVector3(0.5f, 0.0f, 0.0f), BXVector3(0.5f, 0.0f, 4.0f)},
        {BUVector3(3.0f, 7.0f, 4.0f), BXVector3(0.6f, 0.0f, 4.8f)},
        {BUVector3(0.0f, -9.0f, 0.0f), BXVector3(0.0f, 0.0f, 4.0f)},
    };
    AoeAttack* aoe = ReadyAoe();
    ASSERT_NE(aoe, nullptr);
    for (const auto& c : cases) {
        mTargetVelocity = c.velocity;
        BXVector3 look;
        AsEnemy(mpObject, [&](FixtureEnemy&) { look = aoe->LookPoint(); });
        EXPECT_NEAR(look.x, c.look.x, 1e-5f);
        EXPECT_NEAR(look.y, c.look.y, 1e-5f);
        EXPECT_NEAR(look.z, c.look.z, 1e-5f);
    }
}

// An area block without a hit record gives control straight back: the
// tree keeps thinking and the leaf succeeds.
TEST_F(AoeAttackTest, WithoutAHitRecordTheLeafSucceedsAtOnce)
{
    AoeTuning tuning;
    // A hit name of kNone leaves the area block without a record to hit with.
    tuning.hit = kNone;
    AoeAttack* aoe = ReadyAoe(tuning);
    ASSERT_NE(aoe, nullptr);
    EXPECT_FALSE(aoe->HasHitRecord());
    Fight();
    Step(0.0f);
    EXPECT_NE(aoe->GetCurrentState(0), AoeAttack::kStateAoe);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsActive());
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
}

// The knock event hits the hero harmlessly only in his knockable states,
// and counts as handled either way.
TEST_F(AoeAttackTest, TheKnockEventHitsTheHeroOnlyInHisKnockableStates)
{
    AoeAttack* aoe = ReadyAoe();
    ASSERT_NE(aoe, nullptr);
    for (uint32_t flags : {0u, 0x80u, 0x100u, 0x40u}) {
        PlayerData::smuiHeroStateFlags = flags;
        mHits.clear();
        EXPECT_EQ(Event(*aoe, AoeAttack::kEventHeroKnock), 1u);
        FlushAll();
        // The expectation comes from the module's own mask, so the test follows that constant if
        // it changes.
        const bool knocked = (flags & AoeAttack::kHeroStatesKnocked) != 0;
        ASSERT_EQ(mHits.size(), knocked ? 1u : 0u) << flags;
        if (!knocked)
            continue;
        EXPECT_EQ(mHits[0].type, kHitType);
        // The hit does no damage; the push comes with the knock scale in setting2.
        EXPECT_EQ(mHits[0].damage, 0);
        EXPECT_EQ(mHits[0].setting2, AoeAttack::kfKnockScale);
        EXPECT_EQ(mHits[0].flags, 0u);
        EXPECT_EQ(mHits[0].attacker, mpEnemy->mhSelf);
    }
    // An event id the module does not know is reported as not handled.
    EXPECT_EQ(Event(*aoe, 0x1234), 0u);
}

} // namespace

} // namespace AoeAttackTest_cpp
