#include <gtest/gtest.h>

#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"

namespace {

// The hero's ground movement; without a walk/run curve resource the curve
// is the stick magnitude.
class VantorGroundMoveTest : public VantorFixture {
protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        mpHero = CreateHero();
    }

    float Speed(float dt, const BXVector3& input, float magnitude, BXVector3* dir = nullptr)
    {
        BXVector3 out;
        const float speed = Move().ComputeMoveSpeed(dt, input, magnitude, mVelocity, mFacing, out);
        if (dir != nullptr)
            *dir = out;
        return speed;
    }

    VantorGroundMove& Move() { return mpHero->GetGroundMove(); }

    Vantor* mpHero = nullptr;
    BXVector3 mVelocity{0.0f, 0.0f, 0.0f};
    BXVector3 mFacing{0.0f, 0.0f, 1.0f};
};

TEST_F(VantorGroundMoveTest, SpeedMapsTheStickBetweenWalkAndRun)
{
    struct Case {
        VantorGroundMove::VNAlternateGroundMove_e mode;
        float magnitude;
        float speed;
    };
    const Case cases[] = {
        {VantorGroundMove::ALTERNATE_NORMAL, 0.1f, 1.871f + 0.1f * 5.129f},
        {VantorGroundMove::ALTERNATE_NORMAL, 1.0f, 7.0f},
        {VantorGroundMove::ALTERNATE_SLOW_INTERACTION, 1.0f, 1.871f},
        {VantorGroundMove::ALTERNATE_WAIST_WATER, 0.5f, 1.871f},
        {VantorGroundMove::ALTERNATE_STAND, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        VantorGroundMove& move = Move();
        move.ApplyAlternateGroundMove(c.mode);
        BXVector3 dir;
        // Pushing along the facing, past the turn-first delay.
        move.ComputeMoveSpeed(0.2f, mFacing, c.magnitude, mVelocity, mFacing, dir);
        EXPECT_NEAR(move.ComputeMoveSpeed(0.1f, mFacing, c.magnitude, mVelocity, mFacing, dir), c.speed, 1e-4f)
            << int(c.mode) << " " << c.magnitude;
    }
}

TEST_F(VantorGroundMoveTest, ReleaseFadesTheLastPushInItsDirection)
{
    const BXVector3 right(1.0f, 0.0f, 0.0f);
    mFacing = right;
    Speed(0.2f, right, 1.0f);
    BXVector3 dir;
    EXPECT_NEAR(Speed(0.05f, BXVector3::sZero, 0.04f, &dir), 1.871f + 0.5f * 5.129f, 1e-4f);
    EXPECT_FLOAT_EQ(dir.x, 1.0f);
    EXPECT_EQ(Speed(0.06f, BXVector3::sZero, 0.0f), 0.0f);
}

TEST_F(VantorGroundMoveTest, PushBehindTurnsFirst)
{
    const BXVector3 back(0.0f, 0.0f, -1.0f);
    EXPECT_EQ(Speed(0.1f, back, 1.0f), 0.0f);
    EXPECT_EQ(Speed(0.05f, back, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Speed(0.05f, back, 1.0f), 7.0f);
}

TEST_F(VantorGroundMoveTest, AlternateStatesAndFastFlag)
{
    const VantorGroundMove::VNAlternateGroundMove_e modes[] = {
        VantorGroundMove::ALTERNATE_STAND,       VantorGroundMove::ALTERNATE_STAND_SPECIAL,
        VantorGroundMove::ALTERNATE_SLOW,        VantorGroundMove::ALTERNATE_SLOW_INTERACTION,
        VantorGroundMove::ALTERNATE_WAIST_WATER, VantorGroundMove::ALTERNATE_NORMAL};
    const uint32_t expected[] = {1, 2, 3, 4, 0, 0};
    for (int i = 0; i < 6; ++i) {
        Move().ApplyAlternateGroundMove(modes[i]);
        EXPECT_EQ(Move().GetAlternateState(), expected[i]) << i;
    }
    EXPECT_EQ(Move().GetStateFlag(), 1u);
}

} // namespace
