/*
 * Steps a VantorEnergy by hand in a fake world and checks how one energy kind answers limits,
 * regeneration speed, resets and a respawn message. The setters come first, and the update taken
 * from entry 0 of the state table then applies speed and limits. The expected numbers rest on an
 * amount that starts at 100.
 */
#include "Gamelogic/BaseVantor/PC/VantorEnergy.h"

#include <gtest/gtest.h>

#include "FakeHeroWorld.h"

namespace VantorEnergyTest_cpp {

namespace {

constexpr auto kKind = VantorEnergy::VN_ENERGY_COMBAT;

class VantorEnergyTest : public ::testing::Test {
protected:
    void Update(float dt)
    {
        mWorld.mfDeltaTime = dt;
        (mEnergy.*(mEnergy.GetStateEntry(0)->mUpdate))(dt);
    }

    FakeHeroWorld mWorld;
    VantorEnergy mEnergy;
};

} // namespace

TEST_F(VantorEnergyTest, NegativeSpeedDrainsToTheMinimumAndStops)
{
    mEnergy.SetMinEnergy(kKind, 10.0f);
    mEnergy.SetRegenerationSpeed(kKind, -40.0f);
    Update(1.0f);
    EXPECT_FLOAT_EQ(mEnergy.GetEnergy(kKind), 60.0f);
    // 60 falls to 20, and the next step would give -20, so the amount is held at the minimum of
    // 10.
    Update(1.0f);
    Update(1.0f);
    EXPECT_FLOAT_EQ(mEnergy.GetEnergy(kKind), 10.0f);
    Update(1.0f);
    EXPECT_FLOAT_EQ(mEnergy.GetEnergy(kKind), 10.0f);
    EXPECT_FALSE(mEnergy.IsFull(kKind));
}

TEST_F(VantorEnergyTest, MaximumBelowTheAmountTakesEffectAtTheNextUpdate)
{
    mEnergy.SetMaxEnergy(kKind, 50.0f);
    EXPECT_FLOAT_EQ(mEnergy.GetEnergy(kKind), 100.0f);
    Update(0.016f);
    EXPECT_FLOAT_EQ(mEnergy.GetEnergy(kKind), 50.0f);
    EXPECT_TRUE(mEnergy.IsFull(kKind));
}

TEST_F(VantorEnergyTest, ResetIsReportedOnlyWhenTheAmountMovedAndUntilTheNextUpdate)
{
    // A gap of 0.00005 is too small to count as movement, so this reset goes unreported.
    mEnergy.SetMinEnergy(kKind, 100.0f - 0.00005f);
    mEnergy.ResetToMinEnergy(kKind);
    EXPECT_FALSE(mEnergy.WasJustReset(kKind));
    mEnergy.SetMinEnergy(kKind, 0.0f);
    mEnergy.ResetToMinEnergy(kKind);
    EXPECT_TRUE(mEnergy.WasJustReset(kKind));
    EXPECT_FLOAT_EQ(mEnergy.GetEnergy(kKind), 0.0f);
    mEnergy.SetRegenerationSpeed(kKind, 10.0f);
    Update(1.0f);
    EXPECT_FALSE(mEnergy.WasJustReset(kKind));
}

TEST_F(VantorEnergyTest, RespawnRefillsToTheMaximumAndPassesTheMessageOn)
{
    mEnergy.ResetToMinEnergy(kKind);
    EXPECT_EQ(mEnergy.HandleMessage(VantorEnergy::kMsgRespawn, nullptr), 2u);
    EXPECT_FLOAT_EQ(mEnergy.GetEnergy(kKind), 100.0f);
}

} // namespace VantorEnergyTest_cpp
