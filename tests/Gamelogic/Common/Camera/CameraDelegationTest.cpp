/*
 * Runs tables of plain values through the CameraDelegation helpers, with no rig or camera set up.
 * The cases pin down which priority and layer pairs count as a real slot, which priority a
 * delegate gets beside its camera, and when a stick has been held long enough. The stick helper
 * works on a timer that the caller owns and passes in, so the steps of that test depend on their
 * order.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "Gamelogic/Common/Camera/CameraDelegation.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"

namespace CameraDelegationTest_cpp {

namespace {

TEST(CameraDelegationTest, WildcardSlotsNeverRegisterOrUnregister)
{
    struct Case {
        uint32_t priority, layer;
        bool acts;
    };
    const Case cases[] = {
        {5, Enums::CAMERA_LAYER_LEVEL, true},
        {0, 0, true},
        {Enums::CAMERA_PRIORITY_ANY - 1, Enums::CAMERA_LAYER_LEVEL, true},
        {Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_LEVEL, false},
        {5, Enums::CAMERA_LAYER_ANY, false},
        {Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.priority << "/" << c.layer);
        // The four helpers have to agree on each pair: a wildcard in either place makes all of
        // them answer false.
        EXPECT_EQ(CameraDelegation::IsOwnSlot(c.priority, c.layer), c.acts);
        EXPECT_EQ(CameraDelegation::StepAside(c.priority, c.layer, kNoGameObjHandle, 1.0f, true), c.acts);
        EXPECT_EQ(CameraDelegation::HandOver(c.priority, c.layer, kNoGameObjHandle, 1.0f, true), c.acts);
        EXPECT_EQ(CameraDelegation::ReleaseDelegate(c.priority, c.layer), c.acts);
    }
}

TEST(CameraDelegationTest, DelegateSitsOneAboveALevelCameraCapped)
{
    EXPECT_EQ(CameraDelegation::DelegatePriority(5, Enums::CAMERA_LAYER_LEVEL), 6u);
    EXPECT_EQ(CameraDelegation::DelegatePriority(5, 0), 5u);
    // One more would turn this priority into the wildcard itself, so it stays where it is.
    EXPECT_EQ(CameraDelegation::DelegatePriority(Enums::CAMERA_PRIORITY_ANY - 1, Enums::CAMERA_LAYER_LEVEL),
              Enums::CAMERA_PRIORITY_ANY - 1u);
}

TEST(CameraDelegationTest, StickMustBeHeldAtOrAboveThresholdForTheHoldTime)
{
    struct Step {
        float dt, x, y;
        bool held;
        float timerAfter;
    };
    const Step steps[] = {
        {0.1f, 0.49f, -0.49f, false, 0.0f},                                  // below on both axes: no count
        {0.1f, 0.0f, -0.5f, false, 0.1f},                                    // at the threshold counts
        {0.05f, 0.6f, 0.0f, false, 0.15f},  {0.05f, 0.6f, 0.0f, true, 0.0f}, // 0.2 s reached: acts, timer restarts
        {0.1f, 0.0f, 0.0f, false, 0.0f},
    };
    float timer = 0.0f;
    for (const Step& s : steps) {
        EXPECT_EQ(CameraDelegation::StickHeld(timer, s.dt, 0.5f, s.x, s.y), s.held);
        EXPECT_NEAR(timer, s.timerAfter, 1e-6f);
    }
    // A timer this far below zero cannot reach the hold time: 10 is lost in rounding at that size,
    // so the value stays exactly equal.
    float handedOver = -FLT_MAX;
    EXPECT_FALSE(CameraDelegation::StickHeld(handedOver, 10.0f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(handedOver, -FLT_MAX);
}

} // namespace

} // namespace CameraDelegationTest_cpp
