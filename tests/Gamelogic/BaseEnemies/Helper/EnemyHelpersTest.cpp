/*
 * Checks the enemy helpers for melee attacks, hero detection and web placement against small
 * tables of cases. The fixture adds a hero, registered as the player's hero, and an enemy to the
 * rig. Tests set the hero's state flags, object positions or the rig's bone frame directly, call a
 * helper and compare its result. Helpers that act for the current enemy need RunAsEnemy first,
 * which pushes the enemy's logic instance; TearDown pops it again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../EnemyRig.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyDodgeAttackMoveArgs.h"
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"
#include "Gamelogic/BaseEnemies/Helper/WebEnemyHelper.h"
#include "Gamelogic/BaseEnemies/Util/EnemyUtil.h"

namespace EnemyHelpersTest_cpp {

namespace {

class EnemyHelpersTest : public EnemyRig {
protected:
    void SetUp() override
    {
        EnemyRig::SetUp();
        mpHero = Built("hero");
        mpEnemy = Built("enemy");
        // Set after EnemyRig::SetUp, which has saved the player info by then, so
        // EnemyRig::TearDown puts the old hero handle back.
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
    }

    void TearDown() override
    {
        // Pops once for every RunAsEnemy, while the enemy's instance still exists, because the
        // base TearDown follows. A test that pushed nothing pops nothing.
        while (mPushed-- > 0)
            GLLogicMgrBC::PopLogicInstance();
        EnemyRig::TearDown();
    }

    // The enemy's logic runs from here on.
    void RunAsEnemy()
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mpEnemy));
        ++mPushed;
    }

    // Up is fixed to the y axis, so the facing direction must not be vertical. Without one the
    // object faces along z.
    static void Place(GOGameObj* object, const BXVector3& position, const BXVector3& at = BXVector3(0, 0, 1))
    {
        const BXVector3 up(0, 1, 0);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &position);
    }

    // A move record: an attack list of count entries and, through the
    // distances reference, reach r; the unrelated fields hold far more
    // than r so that reading them instead of the reach shows.
    static Bytes Move(uint32_t attacks, float range)
    {
        // Offset of the distances link: the 12-byte header, the attack link at 12 and three floats
        // at 16, 20 and 24 come before it.
        constexpr uint32_t kDistancesField = 0x1C;
        constexpr float kUnrelated = 1000.0f;
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(0).U16(0).F32(kUnrelated).F32(kUnrelated).F32(kUnrelated).U16(0).U16(0);
        if (attacks != 0) {
            // The attacks start at 32, so this offset is 20. With two attacks of 16 bytes the
            // distances record starts at 64, and its link at 28 gets offset 36. Without attacks
            // the link stays zero and the record starts at 32.
            w.PatchU16(12, static_cast<uint16_t>(w.Pos() - 12)).PatchU16(14, static_cast<uint16_t>(attacks));
            for (uint32_t i = 0; i < attacks; ++i)
                w.U32(16).U32(kPlainType).U32(1).U32(i);
        }
        w.PatchU16(kDistancesField, static_cast<uint16_t>(w.Pos() - kDistancesField));
        w.U32(20).U32(kPlainType).U32(1).F32(range).F32(kUnrelated);
        return w.Build();
    }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpEnemy = nullptr;
    int mPushed = 0;
};

TEST_F(EnemyHelpersTest, TheHeroIsAttackableOnlyWithBothCombatBits)
{
    // The two bits are 0x1 and 0x8. The 0xFF case shows that further bits do not take the
    // permission away.
    const struct {
        uint8_t combatFlags;
        bool attackable;
    } cases[] = {{0, false}, {0x1, false}, {0x8, false}, {0x9, true}, {0xFF, true}};
    GOGameObj* other = Built("other");
    for (const auto& c : cases) {
        PlayerData::smHeroCombatStateFlags = c.combatFlags;
        EXPECT_EQ(MeleeCombatHelper::IsTargetAttackable(mpHero->GetHandle()), c.attackable) << int(c.combatFlags);
        // The flags describe the hero, so any other object stays attackable in every row, even
        // with flags 0.
        EXPECT_TRUE(MeleeCombatHelper::IsTargetAttackable(other->GetHandle()));
    }
}

TEST_F(EnemyHelpersTest, BuildUpWarnsTheHeroOnlyInRangeAndWithAttacks)
{
    std::vector<AttackBuildUp_MsgData> warnings;
    static std::vector<AttackBuildUp_MsgData>* sWarnings;
    // The handler captures nothing and reaches the local vector through this static pointer, which
    // is valid only while the test body runs.
    sWarnings = &warnings;
    Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == MeleeCombatHelper::kMsgAttackBuildUp)
            sWarnings->push_back(*static_cast<const AttackBuildUp_MsgData*>(data));
        return 1;
    };
    // One resource with two blocks of equal reach, so the rows below differ in whether there are
    // attacks and not in range.
    AddResource(1, {Move(2, 3.0f), Move(0, 3.0f)});
    auto& withAttacks = *const_cast<ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(
        static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(BlockOf(1, 0)));
    auto& withoutAttacks = *const_cast<ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(
        static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(BlockOf(1, 1)));
    EnemyKnowledgeBank bank;
    // The warning names its sender, and the check on mhAttacker expects the enemy whose logic is
    // running.
    RunAsEnemy();

    // Distances are squared: a reach of 3 gives a limit of 9, so 9.0 is still in range and 9.5 is
    // not. The 99.0 row passes because the distance to the hero does not matter for another
    // target.
    const struct {
        float distanceSq;
        bool attacks;
        bool hero;
        bool result;
        size_t warned;
    } cases[] = {
        {9.5f, true, true, false, 0},  // beyond 3 m
        {9.0f, true, true, true, 1},   // at 3 m
        {1.0f, false, true, true, 0},  // nothing to warn of
        {99.0f, true, false, true, 0}, // another target: at once
    };
    for (const auto& c : cases) {
        warnings.clear();
        // Written straight into the bank, so the hero need not be placed.
        bank.mfDistanceToHeroSq = c.distanceSq;
        const GameObjHandle target = c.hero ? mpHero->GetHandle() : mpListener->GetHandle();
        EXPECT_EQ(MeleeCombatHelper::TryEnterAttackBuildUp(bank, c.attacks ? withAttacks : withoutAttacks, target),
                  c.result);
        ASSERT_EQ(warnings.size(), c.warned);
        if (c.warned != 0) {
            EXPECT_EQ(warnings[0].mhAttacker, mpEnemy->GetHandle());
            // Compares pointers: the message must refer to the move's own attack list, not to a
            // copy.
            EXPECT_EQ(warnings[0].mpAttacks, withAttacks.GetAttacks());
        }
    }
}

TEST_F(EnemyHelpersTest, AnAttackNeedsAnAttackableTargetInFront)
{
    Place(mpEnemy, BXVector3(0, 0, 0), BXVector3(0, 0, 1));
    GOGameObj* other = Built("other");
    // A radius wider than the gap needs no ray.
    constexpr float kWide = 10.0f;
    // The enemy stands at the origin facing along z, so in front means a positive z here. The last
    // two rows stand almost exactly to the side, and 0.1 either way decides. They use the other
    // object, so flags of 0 do not get in the way and facing alone is tested.
    const struct {
        BXVector3 at;
        bool hero;
        uint8_t combatFlags;
        bool result;
    } cases[] = {
        {BXVector3(0, 0, 2), true, 0x9, true},   {BXVector3(0, 0, 2), true, 0x1, false},
        {BXVector3(0, 0, -2), true, 0x9, false}, {BXVector3(1, 0, -0.1f), false, 0, false},
        {BXVector3(1, 0, 0.1f), false, 0, true},
    };
    for (const auto& c : cases) {
        GOGameObj* target = c.hero ? mpHero : other;
        Place(target, c.at);
        PlayerData::smHeroCombatStateFlags = c.combatFlags;
        EXPECT_EQ(
            MeleeCombatHelper::CanPerformAttackOnTarget(mpEnemy->GetHandle(), target->GetHandle(), 255, 255, kWide),
            c.result)
            << c.at.x << " " << c.at.z;
    }
}

TEST_F(EnemyHelpersTest, TheHeroHidesOnlyWithoutTheBitsThatGiveHimAway)
{
    // 0x20 hides the hero, and any one of 0x1, 0x800 or 0x100000 beside it gives him away again.
    // 0x40 alone does not hide him.
    const struct {
        uint32_t flags;
        bool detectable;
    } cases[] = {{0, true},   {0x20, false}, {0x20 | 0x1, true}, {0x20 | 0x800, true}, {0x20 | 0x100000, true},
                 {0x40, true}};
    for (const auto& c : cases) {
        PlayerData::smuiHeroStateFlags = c.flags;
        EXPECT_EQ(EnemyUtil::IsHeroDetectable(), c.detectable) << std::hex << c.flags;
    }
}

// Compares with a tolerance because the axes and positions come from float arithmetic. A failure
// is reported at these lines and not at the caller's.
void ExpectNear(const BXVector3& actual, const BXVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(EnemyHelpersTest, WebOnAWallFacesTheBoneAndSitsBackAlongItsSecondAxis)
{
    Place(mpEnemy, BXVector3(0, 0.5f, 0));
    RunAsEnemy();
    mBoneAxes.SetRow(0, BXVector3(1, 0, 0));
    mBoneAxes.SetRow(1, BXVector3(0, 1, 0));
    mBoneAxes.SetRow(2, BXVector3(0, 0, 1));
    mBonePosition = BXVector3(2, 1.5f, 3);
    // Its height of 9 is far from the bone's 1.5, so the expected position shows that x and z come
    // from the wall and the height from the bone.
    const BXVector3 wall(4, 9, 5);

    // A normal against the bone's forward axis is turned round: flag 0.
    WebbedWallObjectData data;
    // Points exactly opposite to the bone's forward axis (0, 0, 1), so the expected forward row is
    // the normal with its sign changed.
    const BXVector3 against(0, 0, -1);
    WebEnemyHelper::FillWebbedEffectData(data, 7, &wall, &against);
    EXPECT_EQ(data.muiFlag, 0);
    ExpectNear(data.mOrientation.GetRow(2), BXVector3(0, 0, 1));
    ExpectNear(data.mOrientation.GetRow(1), BXVector3(0, 1, 0));
    // The web's up row is (0, 1, 0) here, so backing off along it lowers the height and leaves x
    // and z alone.
    ExpectNear(data.mPosition, BXVector3(4, 1.5f - WebEnemyHelper::kfBackOff, 5));

    // No normal: the bone's forward axis, flag 1.
    WebEnemyHelper::FillWebbedEffectData(data, 7, &wall, nullptr);
    EXPECT_EQ(data.muiFlag, 1);
    ExpectNear(data.mOrientation.GetRow(2), BXVector3(0, 0, 1));
}

TEST_F(EnemyHelpersTest, WebWithoutAWallGoesToTheFloorOrTheCeiling)
{
    Place(mpEnemy, BXVector3(0, 0.5f, 0));
    RunAsEnemy();
    mBonePosition = BXVector3(2, 1.5f, 3);
    const struct {
        BXVector3 up;
        BXVector3 at;
        uint8_t flag;
        BXVector3 forward;
    } cases[] = {
        // Upright bone, level: floor.
        {BXVector3(0, 1, 0), BXVector3(0, 0, 1), 0, BXVector3(0, -1, 0)},
        // Lying on its back, looking up: ceiling; its up axis is level.
        {BXVector3(0, 0, 1), BXVector3(0, 1, 0), 1, BXVector3(0, 1, 0)},
    };
    for (const auto& c : cases) {
        // Up crossed with forward gives the right axis: (0, 1, 0) and (0, 0, 1) give (1, 0, 0).
        // This keeps the bone frame orthogonal in both rows.
        mBoneAxes.SetRow(0, c.up ^ c.at);
        mBoneAxes.SetRow(1, c.up);
        mBoneAxes.SetRow(2, c.at);
        WebbedWallObjectData data;
        WebEnemyHelper::FillWebbedEffectData(data, 7, nullptr, nullptr);
        EXPECT_EQ(data.muiFlag, c.flag);
        ExpectNear(data.mOrientation.GetRow(2), c.forward);
        // x and z are the bone's, but the height is the enemy's 0.5 and not the bone's 1.5.
        const BXVector3 base(2, 0.5f, 3);
        // The back-off uses the up row the helper itself produced, so this checks that position
        // and orientation agree, whichever way that row points.
        ExpectNear(data.mPosition, base - data.mOrientation.GetRow(1) * WebEnemyHelper::kfBackOff);
    }
    // Forward straight along the bone's up axis: the bone's right axis is kept.
    mBoneAxes.SetRow(0, BXVector3(1, 0, 0));
    // The web's forward (0, -1, 0) is parallel to this axis, so a cross product of the two would
    // be zero and could not supply a right axis.
    mBoneAxes.SetRow(1, BXVector3(0, 1, 0));
    mBoneAxes.SetRow(2, BXVector3(0, 0, 1));
    WebbedWallObjectData data;
    WebEnemyHelper::FillWebbedEffectData(data, 7, nullptr, nullptr);
    ExpectNear(data.mOrientation.GetRow(0), BXVector3(1, 0, 0));
    // Up is forward crossed with right: (0, -1, 0) and (1, 0, 0) give (0, 0, 1), so the web's up
    // row ends up along the bone's forward axis.
    ExpectNear(data.mOrientation.GetRow(1), BXVector3(0, -1, 0) ^ BXVector3(1, 0, 0));
}

} // namespace

} // namespace EnemyHelpersTest_cpp
