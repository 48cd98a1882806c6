#include <gtest/gtest.h>

#include <cmath>

#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/BaseVantor/PC/VantorJump.h"

namespace {

TEST(VantorJumpTest, TakeOffFollowsGravityAndHeight)
{
    struct Case {
        float gravity;
        float height;
        float speed;
        float apex;
    };
    const Case cases[] = {
        {VantorJump::skfGravity, VantorJump::kfJumpHeight, 22.08f, 0.340f},
        {VantorJump::skfGravityHuman, VantorJump::kfJumpHeightHuman, 10.0f, 0.400f},
    };
    for (const Case& c : cases) {
        float apex = 0.0f;
        EXPECT_NEAR(VantorJump::GetTakeOffSpeed(c.gravity, c.height, apex), c.speed, 0.01f) << c.gravity;
        EXPECT_NEAR(apex, c.apex, 0.001f) << c.gravity;
    }
}

TEST(VantorJumpTest, JumpOutGravityStopsTheRiseInTime)
{
    EXPECT_FLOAT_EQ(VantorJump::GetJumpOutGravity(10.0f, VantorJump::skfGravity), -65.0f);
    EXPECT_NEAR(VantorJump::GetJumpOutGravity(30.0f, VantorJump::skfGravity), -85.714f, 0.001f);
    EXPECT_FLOAT_EQ(VantorJump::GetJumpOutGravity(5.0f, VantorJump::skfGravityHuman), -25.0f);
}

TEST(VantorJumpTest, FallGravityWithoutAHighJumpIsNeverNaN)
{
    // Without a high jump the apex time is the minimum rise time.
    const float gravity = VantorJump::GetJumpFallGravity(0.34f, 0.34f, 0.34f);
    EXPECT_FALSE(std::isnan(gravity));
    EXPECT_FLOAT_EQ(gravity, VantorJump::skfMaxJumpFallGravity);
    EXPECT_FLOAT_EQ(VantorJump::GetJumpFallGravity(1.0f, 0.34f, 2.0f), -55.0f);
}

} // namespace

namespace {

class VantorJumpHeroTest : public VantorFixture {};

TEST_F(VantorJumpHeroTest, JumpPressedWhileDyingPassesWithoutASwitch)
{
    Vantor* hero = CreateHero();
    ActivateHero();
    gpAPIInput->IsInputDown = [](uint32_t index, uint32_t mask) {
        return index == VantorJump::kInputJump && mask == VantorJump::kInputContextMask;
    };
    AsHero([](Vantor& h) { h.SafeSetNextMainModule(&h.GetDeath()); });
    bool passed = false;
    AsHero([&](Vantor& h) { passed = h.GetJump().CheckJump(0.016f); });
    EXPECT_TRUE(passed);
    EXPECT_EQ(hero->GetJump().GetInitialState(), static_cast<uint32_t>(VantorJump::STATE_JUMPIN));
    EXPECT_EQ(hero->GetNextModule(Vantor::kMainSlot), &hero->GetDeath());
    Switch();
    EXPECT_EQ(hero->GetCurrentMainModuleType(), Vantor::VNMODULE_DEATH);
}

} // namespace
