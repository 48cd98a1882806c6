/*
 * Steps a WebSwingHelper pendulum against a recorded engine body and compares the outcome with
 * hand-computed vectors. Most tests place the body with Hang, set mVelocity as the velocity it
 * arrives with, and run one UpdatePendulum step. Results are read from the out vector or from the
 * helper's last velocity and last correction, whose difference is the motion before the line
 * constrains it. The swing forces need no hanging body and are checked directly from a frame and
 * an input direction.
 */
#include "Gamelogic/BaseGameplay/Physics/WebSwingHelper.h"

#include <cmath>

#include <gtest/gtest.h>

#include "EngineApiRecorder.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"

namespace WebSwingHelperTest_cpp {

namespace {

constexpr float kfStep = 0.1f;
// Radians in one degree: 30.0f * kfDegree is about 0.5236.
constexpr float kfDegree = 0.017453292f;

class WebSwingHelperTest : public EngineApiRecorder {
protected:
    void SetUp() override
    {
        EngineApiRecorder::SetUp();
        mHelper.mhBody = 0x42;
        // Higher than the speeds used in these tests, so the cap matters just where a case lowers
        // it.
        mHelper.mfMaxSpeed = 100.0f;
        mHelper.mfGravity = 40.0f;
    }

    // The body hangs on a line of the length at the angle from straight down.
    void Hang(const BXVector3& anchor, float length, float angle)
    {
        // Angle 0 puts the body straight below: anchor height 10 and length 8 give height 2. The
        // position must be set before StartPendulum, which receives only the anchor and so depends
        // on the body for the starting length.
        SetBodyPosition(anchor + BXVector3(std::sin(angle), -std::cos(angle), 0.0f) * length);
        mHelper.StartPendulum(anchor);
        // Target and current length start equal, so a test that wants the line to change length
        // must set its own target after Hang.
        mHelper.mfTargetLength = length;
    }

    // What the update integrated before the line's constraint.
    BXVector3 FreeVelocity() const { return mHelper.GetLastVelocity() - mHelper.GetLastCorrection(); }

    static void ExpectNear(const BXVector3& actual, const BXVector3& expected, const char* what)
    {
        constexpr float kfTolerance = 1e-4f;
        EXPECT_NEAR(actual.x, expected.x, kfTolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, kfTolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, kfTolerance) << what;
    }

    // Shared by all cases within one test, so a loop has to call Hang again to start from a known
    // length.
    WebSwingHelper mHelper;
};

TEST_F(WebSwingHelperTest, NearTheBottomASlowBodyFallsWithTheFixedGravity)
{
    struct Case {
        const char* what;
        float angle;
        BXVector3 velocity;
        bool nearBottom;
    };
    // The third case keeps the angle of the first and changes just the speed, so angle and speed
    // must both qualify for the fixed gravity.
    const Case cases[] = {
        {"slow, 10 degrees off", 10.0f * kfDegree, BXVector3(), true},
        {"slow, 30 degrees off", 30.0f * kfDegree, BXVector3(), false},
        {"fast, 10 degrees off", 10.0f * kfDegree, BXVector3(21.0f, 0.0f, 0.0f), false},
    };
    const BXVector3 anchor(0.0f, 10.0f, 0.0f);
    for (const Case& c : cases) {
        Hang(anchor, 8.0f, c.angle);
        mVelocity = c.velocity;
        // The minimum height of -100 is far below the body and the length rate is 0, which leaves
        // gravity and the line as the influences.
        mHelper.UpdatePendulum(kfStep, -100.0f, nullptr, 0.0f);
        EXPECT_EQ(mHelper.IsNearBottom(), c.nearBottom) << c.what;
        const float g = c.nearBottom ? WebSwingHelper::kfNearBottomGravity : mHelper.mfGravity;
        // Unit vector from the body to the anchor. Removing the part of v along it leaves the
        // tangential motion: at 30 degrees gravity 40 gives (0, -4, 0), v * n is about -3.46, and
        // the result is about (-1.73, -1, 0).
        const BXVector3 n(-std::sin(c.angle), std::cos(c.angle), 0.0f);
        BXVector3 v = c.velocity - BXVector3(0.0f, g * kfStep, 0.0f);
        v = v - n * (v * n);
        ExpectNear(FreeVelocity(), v, c.what);
    }
}

TEST_F(WebSwingHelperTest, TheBodyStaysOnTheLineAndAboveTheMinimumHeight)
{
    BXVector3 out;
    Hang(BXVector3(0.0f, 10.0f, 0.0f), 8.0f, 0.0f);
    mHelper.UpdatePendulum(kfStep, 4.0f, &out, 0.0f);
    // The offset of 8 down is scaled by 0.75 to end at height 4.
    ExpectNear(out, BXVector3(0.0f, 2.0f / kfStep, 0.0f), "lifted");
    ExpectNear(mHelper.GetLastVelocity(), out, "recorded");
    // Lifting the body shortens its offset for this step but leaves the stored line length alone.
    EXPECT_FLOAT_EQ(mHelper.GetCurrentLength(), 8.0f);

    // With the anchor itself below the minimum height the body is left on
    // its sphere rather than divided by a zero height.
    Hang(BXVector3(0.0f, 3.0f, 0.0f), 8.0f, 0.0f);
    // Here the body hangs at height -5. The vector still holds the lift of 20 from the first call,
    // so a zero result also shows that it was written.
    mHelper.UpdatePendulum(kfStep, 4.0f, &out, 0.0f);
    ExpectNear(out, BXVector3(), "anchor below");
}

TEST_F(WebSwingHelperTest, TheLengthMovesTowardItsTargetWithoutPassingIt)
{
    struct Case {
        float target;
        float rate;
        float length;
    };
    // Rate 5 over a step of 0.1 moves the length by 0.5: 8 becomes 7.5 or 8.5. A target of 7.9 is
    // nearer than that, so the length stops there, and rate 0 leaves it at 8.
    const Case cases[] = {{6.0f, 0.0f, 8.0f}, {6.0f, 5.0f, 7.5f}, {7.9f, 5.0f, 7.9f}, {9.0f, 5.0f, 8.5f}};
    for (const Case& c : cases) {
        Hang(BXVector3(0.0f, 10.0f, 0.0f), 8.0f, 0.0f);
        mHelper.mfTargetLength = c.target;
        mHelper.UpdatePendulum(kfStep, -100.0f, nullptr, c.rate);
        EXPECT_FLOAT_EQ(mHelper.GetCurrentLength(), c.length) << c.target << " at " << c.rate;
    }
}

TEST_F(WebSwingHelperTest, WithoutAStepTheFreeVelocityComesOutAndNothingIsRecorded)
{
    Hang(BXVector3(0.0f, 10.0f, 0.0f), 8.0f, 0.0f);
    mVelocity = BUVector3(3.0f, 2.0f, 0.0f);
    // Starts with values that cannot be the result, so an untouched vector would fail. Directly
    // below the anchor the line runs along y, which is why the 2 disappears and the 3 stays.
    BXVector3 out(9.0f, 9.0f, 9.0f);
    mHelper.UpdatePendulum(0.0f, 4.0f, &out, 1.0f);
    ExpectNear(out, BXVector3(3.0f, 0.0f, 0.0f), "free");
    ExpectNear(mHelper.GetLastVelocity(), BXVector3(), "last velocity");
    ExpectNear(mHelper.GetLastCorrection(), BXVector3(), "last correction");
}

TEST_F(WebSwingHelperTest, DampingAndTheCapLimitTheSpeed)
{
    struct Case {
        float damping;
        float maxSpeed;
        float speed;
    };
    // 10 m/s along the swing, straight below the anchor (no gravity along it).
    const Case cases[] = {{0.0f, 100.0f, 10.0f}, {1.0f, 100.0f, 9.0f}, {0.0f, 4.0f, 4.0f}};
    for (const Case& c : cases) {
        Hang(BXVector3(0.0f, 10.0f, 0.0f), 8.0f, 0.0f);
        // Hang resets neither damping nor cap, so both are set for every case. Damping 1 over 0.1
        // seconds takes a tenth of 10 and leaves 9; a cap of 4 cuts 10 to 4.
        mHelper.mfDamping = c.damping;
        mHelper.mfMaxSpeed = c.maxSpeed;
        mVelocity = BUVector3(10.0f, 0.0f, 0.0f);
        mHelper.UpdatePendulum(kfStep, -100.0f, nullptr, 0.0f);
        EXPECT_NEAR(FreeVelocity().Length(), c.speed, 1e-4f) << c.damping << " " << c.maxSpeed;
    }
}

TEST_F(WebSwingHelperTest, StoppingRemovesTheRadialPart)
{
    Hang(BXVector3(0.0f, 10.0f, 0.0f), 8.0f, 0.0f);
    mVelocity = BUVector3(3.0f, 4.0f, 0.0f);
    mHelper.StopPendulum();
    // Exactly one velocity write is expected, so Hang itself must not set the velocity. The assert
    // also guards the index below.
    ASSERT_EQ(mVelocitySets.size(), 1u);
    ExpectNear(mVelocitySets[0], BXVector3(3.0f, 0.0f, 0.0f), "stopped");
}

TEST_F(WebSwingHelperTest, SwingForcesFollowTheFrame)
{
    struct Case {
        const char* what;
        BXVector3 up;
        float amount;
        float threshold;
        BXVector3 forward;
        BXVector3 side;
        float k;
    };
    const BXVector3 none;
    // Raising the threshold from 0.5 to 2 drops the forward force but keeps the side force and the
    // factor of 1. An inverted up row clears all three, and so does an amount of 1e-7 even with a
    // threshold of 0.
    const Case cases[] = {
        {"steering", BXVector3(0.0f, 1.0f, 0.0f), 2.0f, 0.5f, BXVector3(3.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, -8.0f),
         1.0f},
        {"below the threshold", BXVector3(0.0f, 1.0f, 0.0f), 2.0f, 2.0f, none, BXVector3(0.0f, 0.0f, -8.0f), 1.0f},
        {"upside down", BXVector3(0.0f, -1.0f, 0.0f), 2.0f, 0.5f, none, none, 0.0f},
        {"no input", BXVector3(0.0f, 1.0f, 0.0f), 1e-7f, 0.0f, none, none, 0.0f},
    };
    for (const Case& c : cases) {
        BXMatrix3 frame;
        frame.SetRow(BXMatrix3::kRightRow, BXVector3(1.0f, 0.0f, 0.0f));
        frame.SetRow(BXMatrix3::kUpRow, c.up);
        frame.SetRow(BXMatrix3::kAtRow, BXVector3(0.0f, 0.0f, 1.0f));
        // Both outputs are prefilled with 7, so the cases expecting zero prove that the call
        // clears them.
        BXVector3 forward(7.0f, 7.0f, 7.0f);
        BXVector3 side(7.0f, 7.0f, 7.0f);
        const float k = mHelper.CalculateSwingForces(BXVector3(0.5f, 0.0f, -0.8f), c.amount, 3.0f, 4.0f, none, frame,
                                                     none, forward, side, c.threshold);
        ExpectNear(forward, c.forward, c.what);
        ExpectNear(side, c.side, c.what);
        EXPECT_FLOAT_EQ(k, c.k) << c.what;
    }
}

} // namespace

} // namespace WebSwingHelperTest_cpp
