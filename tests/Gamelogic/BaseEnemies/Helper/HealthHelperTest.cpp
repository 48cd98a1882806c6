/*
 * Checks how HealthHelper subtracts damage and fires the entries of two threshold blocks as health
 * falls past their percentages. Thresholds builds both blocks and hooks them to the helper, Hit
 * makes the damage, and the rig's log shows which lists fired and in what order.
 */
#include "Gamelogic/BaseEnemies/Helper/HealthHelper.h"

#include <gtest/gtest.h>

#include "../EnemyRig.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"

namespace HealthHelperTest_cpp {

namespace {

class HealthHelperTest : public EnemyRig {
protected:
    // Block A's entries fire "A<percent>", block B's "B<percent>" (as ids).
    void Thresholds(HealthHelper& health, const std::vector<float>& a, const std::vector<float>& b)
    {
        std::vector<std::pair<float, uint32_t>> entriesA;
        std::vector<std::pair<float, uint32_t>> entriesB;
        // The percentage goes into the low digits of the id: 75 is 0x4B, so block A's entry logs
        // as 0000A04B.
        for (float p : a)
            entriesA.push_back({p, 0xA000u + static_cast<uint32_t>(p)});
        for (float p : b)
            entriesB.push_back({p, 0xB000u + static_cast<uint32_t>(p)});
        AddResource(1, {ThresholdBlock(HealthHelper::kThresholdsOffsetA, entriesA)});
        AddResource(2, {ThresholdBlock(HealthHelper::kThresholdsOffsetB, entriesB)});
        health.mpThresholdsA = First(1);
        health.mpThresholdsB = First(2);
    }

    static HitData Hit(int32_t damage)
    {
        HitData hit;
        hit.damage = damage;
        return hit;
    }
};

TEST_F(HealthHelperTest, AHitFiresTheThresholdsItCrossesInBlockOrder)
{
    HealthHelper health;
    health.muiMaximum = 100;
    health.muiCurrent = 100;
    Thresholds(health, {75, 50, 25, 10, 5}, {60, 50, 5});

    // An entry fires when the new percentage is at or below it and the old one was above it.
    // Landing exactly on 60 fires it now, and starting from 60 does not fire it again. The return
    // value is true while health remains.
    EXPECT_TRUE(health.DecreaseHealth(Hit(40))); // 100 -> 60: 75 and 60 (60 is not below 60)
    EXPECT_EQ(health.muiCurrent, 60u);
    EXPECT_TRUE(health.DecreaseHealth(Hit(50)));  // 60 -> 10: 50, 25, 10, then 50 (not 60)
    EXPECT_FALSE(health.DecreaseHealth(Hit(20))); // 10 -> 0 (clamped): 5 only, not 10
    EXPECT_EQ(health.muiCurrent, 0u);
    EXPECT_FALSE(health.DecreaseHealth(Hit(5))); // dead: nothing
    // Within one hit block A's crossings all come before block B's, so the order is by block and
    // not by percentage across both.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             "list 0000A04B", "list 0000B03C",                  // 100 -> 60
                             "list 0000A032", "list 0000A019", "list 0000A00A", // 60 -> 10
                             "list 0000B032",                                   //
                             "list 0000A005", "list 0000B005",                  // 10 -> 0
                         }));
}

TEST_F(HealthHelperTest, WithoutBothBlocksOrWithoutAMaximumNothingFires)
{
    const struct {
        bool blockA;
        bool blockB;
        uint32_t maximum;
    } cases[] = {{true, false, 100}, {false, true, 100}, {true, true, 0}};
    for (const auto& c : cases) {
        HealthHelper health;
        Thresholds(health, {50}, {50});
        health.mpThresholdsA = c.blockA ? health.mpThresholdsA : nullptr;
        health.mpThresholdsB = c.blockB ? health.mpThresholdsB : nullptr;
        health.muiMaximum = c.maximum;
        health.muiCurrent = 100;
        // With both blocks and a maximum of 100, falling from 100 to 10 would cross 50. The damage
        // must still be taken in these cases although no list fires.
        EXPECT_TRUE(health.DecreaseHealth(Hit(90)));
        EXPECT_EQ(health.muiCurrent, 10u);
        EXPECT_TRUE(TakeLog().empty());
    }
}

} // namespace

} // namespace HealthHelperTest_cpp
