// The combat gauge on the hero: activation configures the combat energy
// from the gauge block, the active state drives the regeneration speed
// along the block's curve over the active time (held at the last key), and
// spent energy sends the gauge back to waiting with no regeneration.
#include "Gamelogic/BaseVantor/PC/VantorCombatGauge.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "VantorCombatFixture.h"

namespace VantorCombatGaugeTest_cpp {

namespace {

constexpr auto kKind = VantorEnergy::VN_ENERGY_COMBAT;
constexpr float kfMax = 50.0f;

uint32_t Bits(float f)
{
    uint32_t word;
    std::memcpy(&word, &f, sizeof(word));
    return word;
}

// The gauge block: f32 maximum, then the curve record (flags word, key
// offset counted from its byte 4, key count) and its keys.
std::vector<uint32_t> GaugeBlock(const std::vector<std::pair<float, float>>& keys)
{
    constexpr uint32_t kKeyOffset = 8;
    std::vector<uint32_t> block = {0,          VantorCombatGauge::kParamsName,    1, Bits(kfMax), 0,
                                   kKeyOffset, static_cast<uint32_t>(keys.size())};
    for (const auto& [time, value] : keys)
        block.insert(block.end(), {Bits(time), Bits(value)});
    block[0] = static_cast<uint32_t>(block.size() * sizeof(uint32_t));
    return block;
}

class VantorCombatGaugeTest : public VantorCombatFixture {
protected:
    void AddBlocks() override { mBlocks[VantorCombatGauge::kParamsName] = GaugeBlock(Keys()); }
    virtual std::vector<std::pair<float, float>> Keys() const { return {{0.0f, 7.0f}}; }

    void SetUp() override
    {
        VantorCombatFixture::SetUp();
        gpAPIEngine->GetDeltaTime = [](DeltaTypes_e) { return 1.0f; };
    }

    VantorCombatGauge& Gauge() { return mpHero->GetCombatGauge(); }
    VantorEnergy& Energy() { return mpHero->GetEnergy(); }

    void Enter(uint32_t state) { (Gauge().*(Gauge().GetStateEntry(state)->mEnter))(BaseObject::kNoState); }
    void UpdateGauge(float dt) { (Gauge().*(Gauge().GetStateEntry(VantorCombatGauge::STATE_ACTIVE)->mUpdate))(dt); }
    // One second of regeneration at the current speed.
    float Regenerate()
    {
        const float before = Energy().GetEnergy(kKind);
        (Energy().*(Energy().GetStateEntry(0)->mUpdate))(1.0f);
        return Energy().GetEnergy(kKind) - before;
    }
};

TEST_F(VantorCombatGaugeTest, ActivationEmptiesTheEnergyUnderTheBlockMaximumAndWaits)
{
    EXPECT_EQ(Gauge().GetModuleType(), 32u);
    EXPECT_EQ(mpHero->GetCurrentModule(Vantor::kCombatGaugeSlot), &Gauge());
    EXPECT_FLOAT_EQ(Energy().GetEnergy(kKind), 0.0f);
    // Waiting, requested or already entered.
    const uint32_t next = Gauge().GetNextState(0);
    EXPECT_TRUE(next == VantorCombatGauge::STATE_WAITING ||
                (next == BaseObject::kNoState && Gauge().GetCurrentState(0) == VantorCombatGauge::STATE_WAITING));
    EXPECT_FALSE(Gauge().IsActive());
    EXPECT_FLOAT_EQ(Regenerate(), 0.0f);
    Energy().SetMinEnergy(kKind, kfMax);
    Energy().ResetToMinEnergy(kKind);
    EXPECT_TRUE(Gauge().IsFull());
}

TEST_F(VantorCombatGaugeTest, ASingleKeyCurveGivesItsValueAtAnyTime)
{
    Energy().SetMinEnergy(kKind, 10.0f);
    Energy().ResetToMinEnergy(kKind);
    Gauge().SetNextState(VantorCombatGauge::STATE_ACTIVE, 0);
    EXPECT_TRUE(Gauge().IsActive());
    Enter(VantorCombatGauge::STATE_ACTIVE);
    for (float dt : {0.0f, 0.5f, 30.0f}) {
        UpdateGauge(dt);
        EXPECT_FLOAT_EQ(Regenerate(), 7.0f) << dt;
    }
}

TEST_F(VantorCombatGaugeTest, SpentEnergyGoesBackToWaitingWithNoRegeneration)
{
    Enter(VantorCombatGauge::STATE_ACTIVE);
    UpdateGauge(0.1f);
    EXPECT_EQ(Gauge().GetNextState(0), VantorCombatGauge::STATE_WAITING);
    Enter(VantorCombatGauge::STATE_WAITING);
    EXPECT_FLOAT_EQ(Gauge().GetActiveTime(), 0.0f);
    EXPECT_FLOAT_EQ(Regenerate(), 0.0f);
}

class VantorCombatGaugeCurveTest : public VantorCombatGaugeTest {
protected:
    std::vector<std::pair<float, float>> Keys() const override { return {{0.0f, 2.0f}, {1.0f, 6.0f}}; }
};

TEST_F(VantorCombatGaugeCurveTest, SpeedFollowsTheCurveAndTheActiveTimeStopsAtItsLastKey)
{
    Energy().SetMinEnergy(kKind, 10.0f);
    Energy().ResetToMinEnergy(kKind);
    Enter(VantorCombatGauge::STATE_ACTIVE);
    const struct {
        float dt;
        float time;
        float speed;
    } steps[] = {{0.25f, 0.25f, 3.0f}, {0.5f, 0.75f, 5.0f}, {2.0f, 1.0f, 6.0f}, {1.0f, 1.0f, 6.0f}};
    for (const auto& step : steps) {
        UpdateGauge(step.dt);
        EXPECT_FLOAT_EQ(Gauge().GetActiveTime(), step.time);
        EXPECT_FLOAT_EQ(Regenerate(), step.speed) << step.time;
    }
    // Entering Active again starts the curve over.
    Enter(VantorCombatGauge::STATE_ACTIVE);
    EXPECT_FLOAT_EQ(Gauge().GetActiveTime(), 0.0f);
}

} // namespace

} // namespace VantorCombatGaugeTest_cpp
