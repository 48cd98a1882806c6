// Combat candidates from the combat table, weighed against the stick
// direction and sorted heaviest first.
#include "Gamelogic/BaseVantor/Helper/CombatTargetHelper.h"
#include "CombatRig.h"

namespace CombatTargetHelperTest_cpp {

namespace {

// Checks how enemies are weighed, sorted and filtered as combat targets. The fixture extends the
// combat rig with an emptied enemy table, and Enemy both creates a target and lists it there. The
// first test calls CalculateWeight directly on a handle, while the other two go through the table
// with GetEnemyArray and GetEnemyList. The table is static and shared between tests, so it is
// cleared before and after each one.
constexpr uint8_t kAllTargets = 3;

class CombatTargetHelperTest : public CombatRig {
protected:
    void SetUp() override
    {
        CombatRig::SetUp();
        CombatTableManager::smEnemiesArray.Clear();
        mUtil = *gpAPIUtil;
        mpPreviousUtil = gpAPIUtil;
        // The pointer now leads to the fixture's own copy, so a change to mUtil leaves the shared
        // table alone. TearDown puts the old pointer back.
        gpAPIUtil = &mUtil;
    }
    void TearDown() override
    {
        CombatTableManager::smEnemiesArray.Clear();
        gpAPIUtil = mpPreviousUtil;
        CombatRig::TearDown();
    }

    // A targetable enemy listed with the combat table.
    GameObjHandle Enemy(const BXVector3& pos, bool inCombat = true)
    {
        Target& target = AddTarget(pos);
        CombatTableManager::CombatTableInfo info;
        info.mhEnemy = target.Handle();
        info.muiState = CombatTableManager::kStateTargetable | (inCombat ? CombatTableManager::kStateInCombat : 0);
        info.muiMask = CombatTableManager::kFullMask;
        CombatTableManager::smEnemiesArray.PushBack(info);
        return target.Handle();
    }

    APIUtil mUtil;
    APIUtil* mpPreviousUtil = nullptr;
};

TEST_F(CombatTargetHelperTest, WeightTable)
{
    const BXVector3 hero(0.0f, 0.0f, 0.0f);
    const BXVector3 stick(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* name;
        BXVector3 pos;
        float weight;
    };
    // Each weight is a direction part, 75 times the cosine between stick and enemy, plus a part
    // that shrinks with distance: 5 at 2 and 1 at 10. The raised enemy scores the same as the
    // level one, so both parts ignore height.
    const Case cases[] = {
        {"ahead at 2", {0, 0, 2}, 75.0f + 5.0f},
        {"behind at 2", {0, 0, -2}, -75.0f + 5.0f},
        {"side at 2", {2, 0, 0}, 5.0f},
        {"ahead at 2, height ignored", {0, 5, 2}, 75.0f + 5.0f},
        {"ahead at 10", {0, 0, 10}, 75.0f + 1.0f},
    };
    for (const Case& c : cases) {
        // These targets are never put in the combat table; the weight needs only the handle.
        const GameObjHandle enemy = AddTarget(c.pos).Handle();
        EXPECT_NEAR(CombatTargetHelper::CalculateWeight(enemy, stick, hero), c.weight, 1e-4f) << c.name;
    }
    // Within 0.001 of the hero (here along z): the direction is (1, 0, 0).
    const GameObjHandle atHero = AddTarget(BXVector3(0.0f, 0.0f, 0.0005f)).Handle();
    const float along = CombatTargetHelper::CalculateWeight(atHero, BXVector3(1.0f, 0.0f, 0.0f), hero);
    const float against = CombatTargetHelper::CalculateWeight(atHero, BXVector3(-1.0f, 0.0f, 0.0f), hero);
    const float ahead = CombatTargetHelper::CalculateWeight(atHero, stick, hero);
    // All three weights share the same distance part, so subtracting cancels it: 75 - (-75) = 150
    // here and 75 - 0 = 75 below. With the true direction, +z, the second difference would be -75.
    EXPECT_NEAR(along - against, 150.0f, 0.01f);
    EXPECT_NEAR(along - ahead, 75.0f, 0.01f);
}

TEST_F(CombatTargetHelperTest, SameDistanceTheStickDecidesByUpTo150)
{
    const GameObjHandle ahead = Enemy(BXVector3(0.0f, 0.0f, 3.0f));
    const GameObjHandle behind = Enemy(BXVector3(0.0f, 0.0f, -3.0f));
    // Listed last but expected second, so the table's own order cannot pass for the sorted one.
    const GameObjHandle side = Enemy(BXVector3(3.0f, 0.0f, 0.0f));
    CombatTargetHelper::EnemyList list;
    ASSERT_TRUE(CombatTargetHelper::GetEnemyArray(list, BXVector3(0.0f, 0.0f, 1.0f), kAllTargets, false, 0.0f,
                                                  kNoGameObjHandle, 0.0f));
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list[0].mhEnemy, ahead);
    EXPECT_EQ(list[1].mhEnemy, side);
    EXPECT_EQ(list[2].mhEnemy, behind);
    EXPECT_NEAR(list[0].mfWeight - list[2].mfWeight, 150.0f, 1e-3f);
}

TEST_F(CombatTargetHelperTest, ExcludeAndRangeQuery)
{
    const GameObjHandle near = Enemy(BXVector3(0.0f, 0.0f, 2.0f), false);
    const GameObjHandle mid = Enemy(BXVector3(0.0f, 0.0f, 5.0f), false);
    Enemy(BXVector3(0.0f, 0.0f, 12.0f), false);
    CombatTargetHelper::EnemyList list;
    // Zero for both limits means no range limit, as enemies at 5 and 12 can still be found.
    ASSERT_TRUE(CombatTargetHelper::GetEnemyList(list, kAllTargets, false, 0.0f, 0.0f, near));
    for (const CombatTargettingData& entry : list)
        EXPECT_NE(entry.mhEnemy, near);
    // The limits are the farthest, 6, then the nearest, 3, so of 2, 5 and 12 only 5 fits. A count
    // of 1 also shows that the reused list is refilled, not added to.
    ASSERT_TRUE(CombatTargetHelper::GetEnemyList(list, kAllTargets, false, 6.0f, 3.0f, kNoGameObjHandle));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list[0].mhEnemy, mid);
    // With the only enemy in range excluded, the empty result is reported as false.
    EXPECT_FALSE(CombatTargetHelper::GetEnemyList(list, kAllTargets, false, 6.0f, 3.0f, mid));
}

} // namespace

} // namespace CombatTargetHelperTest_cpp
