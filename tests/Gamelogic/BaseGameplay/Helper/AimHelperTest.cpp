/*
 * Checks the pitch and yaw that AimHelper computes from a shooter to a point. The shooter is
 * placed and turned first, then Init takes its handle and an offset, and each point is measured
 * from the resulting aim origin.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../../../Gamelogic/Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Helper/AimHelper.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace AimHelperTest_cpp {

namespace {

using AimHelperTest = UtilityObjFixture;

TEST_F(AimHelperTest, AnglesFromTheAimOrigin)
{
    GOGameObj* shooter = Built("shooter");
    const BUVector3 at(0.0f, 0.0f, 1.0f);
    const BUVector3 position(1.0f, 2.0f, 3.0f);
    GLAPIGameObj::SetPos(shooter->GetHandle(), nullptr, nullptr, &at, &position);
    AimHelper aim;
    BXVector3 offset(0.0f, 1.0f, 0.0f);
    aim.Init(offset, shooter->GetHandle());
    struct Case {
        BXVector3 point;
        float pitch;
        float yaw; // checked when the point is off the vertical
        bool vertical;
    };
    // The origin is (1, 2, 3) + (0, 1, 0) = (1, 3, 3). The point (1, 9, 9) is 6 up and 6 ahead, so
    // its pitch is a quarter of pi.
    const Case cases[] = {
        {BXVector3(1.0f, 8.0f, 3.0f), skfPi / 2.0f, 0.0f, true},
        {BXVector3(1.0f, -2.0f, 3.0f), -skfPi / 2.0f, 0.0f, true},
        {BXVector3(1.0f, 3.0f, 8.0f), 0.0f, 0.0f, false},
        {BXVector3(1.0f, 9.0f, 9.0f), skfPi / 4.0f, 0.0f, false},
        {BXVector3(6.0f, 3.0f, 3.0f), 0.0f, skfPi / 2.0f, false},
    };
    for (const Case& c : cases) {
        float pitch = 0.0f;
        float yaw = 1.0f;
        aim.ComputeAimPointAngles(c.point, pitch, yaw);
        EXPECT_NEAR(pitch, c.pitch, 1e-5f);
        if (!c.vertical) {
            // Only the size of the yaw is compared, so this test does not fix which side is
            // positive.
            EXPECT_NEAR(std::fabs(yaw), c.yaw, 1e-5f);
        }
    }
}

} // namespace

} // namespace AimHelperTest_cpp
