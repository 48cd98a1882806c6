/*
 * Drives the trail sampler with small, hand-computable movements and checks how many frames it
 * takes, where they lie and how long they live. The fixture sizes the system's arrays from the
 * same values it later hands to each update, so Make has to run before Step. Step puts the owner
 * at a place on the x axis, which lets a frame's first point tell where it was taken. The capacity
 * and ring tests need no system: they check the arithmetic and the slot reuse on which the
 * sampling rests.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Engine/Graphics/FX/GRMotionTrailUpdateParams.h"
#include "Engine/Graphics/FX/GRTrailSystem.h"
#include "Engine/Graphics/FX/MTFrameBuffer.h"
#include "Engine/Resources/RZMotionTrail.h"

namespace GRTrailSystemTest_cpp {

namespace {

constexpr float kTolerance = 1e-4f;

// Leaves the flags at their defaults; the distance tests set kFlagDistanceSampling on the result.
RZMotionTrail::Values TimeSampled(float life, float frequency, uint32_t supers)
{
    RZMotionTrail::Values values;
    values.frameLife = life;
    values.sampleFrequency = frequency;
    values.superSamples = supers;
    return values;
}

// One point at the owner's origin, arrays for the values' capacity.
class GRTrailSystemTest : public ::testing::Test {
protected:
    void Make(const RZMotionTrail::Values& values)
    {
        // Kept so that each Step updates with the very values that sized the arrays.
        mValues = values;
        mSystem.SetPoints(1, nullptr);
        ASSERT_TRUE(mSystem.AllocArrays(RZMotionTrail::ComputeCapacity(values), true));
    }

    // One update with the owner at x.
    void Step(float step, float x, bool paused = false)
    {
        GRMotionTrailUpdateParams params;
        params.owner.SetIdentity();
        params.owner.SetRow(BUMatrix::kTranslationRow, BUVector3(x, 0.0f, 0.0f));
        params.step = step;
        params.paused = paused;
        mSystem.Update(&params, mValues);
    }

    // The trail has a single point, so index 0 is the whole frame.
    float X(const GRMotionTrailFrame* frame) const { return mSystem.GetPos(frame)[0].x; }

    RZMotionTrail::Values mValues;
    GRTrailSystem mSystem;
};

TEST(RZMotionTrailCapacityTest, FramesForLifeAndFrequencyTimesTheSuperSamplesCappedAt1024)
{
    struct Case {
        float life, frequency, distance;
        uint32_t flags, supers, capacity;
    };
    // Time sampling needs life times frequency plus one frames, times one plus the super samples:
    // (0.5 * 30 + 1) * 3 = 48. Distance sampling puts the distance in place of the life, (1.5 * 2
    // + 1) * 2 = 8, and a distance of 0 counts as 100, giving 201. A negative life still leaves
    // room for one frame.
    const Case cases[] = {
        {0.5f, 30.0f, 0.0f, 0, 2, 48},
        {0.5f, 30.0f, 0.0f, 0, 0, 16},
        {100.0f, 60.0f, 0.0f, 0, 3, 1024},
        {0.0f, 2.0f, 0.0f, RZMotionTrail::kFlagDistanceSampling, 0, 201},
        {0.0f, 2.0f, 1.5f, RZMotionTrail::kFlagDistanceSampling, 1, 8},
        {-1.0f, 30.0f, 0.0f, 0, 0, 1},
    };
    for (const Case& c : cases) {
        RZMotionTrail::Values values = TimeSampled(c.life, c.frequency, c.supers);
        values.flags = c.flags;
        values.samplingDistance = c.distance;
        EXPECT_EQ(RZMotionTrail::ComputeCapacity(values), c.capacity) << c.life << " s, " << c.frequency;
    }
}

TEST(MTFrameBufferTest, AFifthFrameInARingOfFourDropsTheOldest)
{
    MTFrameBuffer ring;
    ASSERT_TRUE(ring.AllocFrames(4));
    uint32_t vertices = 0;
    GRMotionTrailFrame* first = nullptr;
    for (int i = 0; i < 5; ++i) {
        GRMotionTrailFrame* frame = ring.AddFrame(vertices, 2);
        frame->flags = GRMotionTrailFrame::kFlagLive;
        frame->u = float(i);
        if (i == 0)
            first = frame;
    }
    EXPECT_EQ(ring.GetLiveCount(), 4u);
    // Five frames of 2 vertices add up to 10, and the dropped frame takes its 2 off again.
    EXPECT_EQ(vertices, 8u);
    EXPECT_EQ(ring.GetNewest(), first) << "the fifth frame took the first one's slot";
    std::vector<float> chain;
    for (const GRMotionTrailFrame* f = ring.GetNewest(); f != nullptr; f = f->older)
        chain.push_back(f->u);
    // The walk must end after four frames: the oldest survivor may not link on to the reused slot,
    // or this loop would never finish.
    EXPECT_EQ(chain, (std::vector<float>{4.0f, 3.0f, 2.0f, 1.0f}));
    EXPECT_EQ(ring.GetNewest()->newer, nullptr);
}

TEST_F(GRTrailSystemTest, TimeSamplingDropsWholePeriodsAndTakesOneFrameWithItsSuperSamples)
{
    Make(TimeSampled(1.0f, 30.0f, 2));
    Step(0.12f, 0.0f);
    // 0.12 s holds three whole periods of 1/30 s; those 0.1 s come off the clock, yet only one
    // frame is taken for them.
    EXPECT_NEAR(mSystem.GetClock(), 0.02f, kTolerance);
    EXPECT_EQ(mSystem.GetFrames().GetLiveCount(), 1u) << "the first frame has nothing to spread from";
    Step(0.12f, 3.0f);
    EXPECT_EQ(mSystem.GetFrames().GetLiveCount(), 4u) << "a frame and its two super samples";
    // The super samples sit between the frames, in order.
    std::vector<float> xs;
    for (const GRMotionTrailFrame* f = mSystem.GetNewest(); f != nullptr && f->IsLive(); f = f->older)
        xs.push_back(X(f));
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_FLOAT_EQ(xs.front(), 3.0f);
    EXPECT_FLOAT_EQ(xs.back(), 0.0f);
    EXPECT_GT(xs[1], xs[2]);
    EXPECT_GT(xs[2], xs[3]);
    // Super samples count as full frames here, and a single point still costs the minimum number
    // of vertices.
    EXPECT_EQ(mSystem.GetVertexCount(), 4u * GRTrailSystem::kMinVerticesPerFrame);
}

TEST_F(GRTrailSystemTest, APausedTrailHoldsItsNewestFrameWhichThenAges)
{
    Make(TimeSampled(1.0f, 10.0f, 0));
    Step(0.1f, 0.0f);
    Step(0.1f, 1.0f);
    ASSERT_EQ(mSystem.GetFrames().GetLiveCount(), 2u);
    const GRMotionTrailFrame* newest = mSystem.GetNewest();
    EXPECT_FLOAT_EQ(newest->life, 1.0f) << "the newest frame keeps the frame life while it follows";
    // The owner jumps to 5 during the pause, so a head that still followed it would show up in X.
    Step(0.1f, 5.0f, true);
    EXPECT_EQ(mSystem.GetNewest(), newest) << "no frame is taken while paused";
    EXPECT_FLOAT_EQ(X(newest), 1.0f) << "the head stays";
    EXPECT_NE(newest->flags & GRMotionTrailFrame::kFlagHeld, 0u);
    EXPECT_NEAR(newest->life, 0.9f, kTolerance);
    Step(0.1f, 5.0f, true);
    EXPECT_NEAR(newest->life, 0.8f, kTolerance);
}

TEST_F(GRTrailSystemTest, AMaximumLengthKillsFramesAtItAndShortensTheLivesOfNearerOnes)
{
    RZMotionTrail::Values values = TimeSampled(10.0f, 10.0f, 0);
    values.maxLength = 2.0f;
    Make(values);
    // Frames are taken at 0, 0.5 and so on up to 2.5. The one at 0.5 lies exactly 2 units behind
    // the head and dies, as does the one at 0.
    for (int i = 0; i <= 5; ++i)
        Step(0.1f, 0.5f * float(i));
    // Head at 2.5: frames at 2.0, 1.5, 1.0 (1.5 units away) live on.
    std::vector<std::pair<float, float>> live;
    for (const GRMotionTrailFrame* f = mSystem.GetNewest(); f != nullptr; f = f->older) {
        if (f->IsLive())
            live.emplace_back(X(f), f->life);
    }
    ASSERT_EQ(live.size(), 4u);
    EXPECT_FLOAT_EQ(live[3].first, 1.0f);
    // (2 - 1.5) / 2 = 0.25, so 2.5 s are left, where age alone would have left more than 9 s.
    EXPECT_NEAR(live[3].second, 10.0f * 0.25f, kTolerance) << "a quarter of the frame life at 1.5 of 2 units";
    EXPECT_NEAR(live[0].second, 10.0f, kTolerance);
    EXPECT_NEAR(mSystem.GetLength(), 1.5f, kTolerance);
    EXPECT_EQ(mSystem.GetFrames().GetLiveCount(), 4u);
}

TEST_F(GRTrailSystemTest, DistanceSamplingOnAStillOwnerAddsNothing)
{
    RZMotionTrail::Values values = TimeSampled(0.0f, 2.0f, 0);
    values.flags = RZMotionTrail::kFlagDistanceSampling;
    values.frameLife = 5.0f;
    values.samplingDistance = 10.0f;
    Make(values);
    Step(0.1f, 0.0f);
    EXPECT_EQ(mSystem.GetFrames().GetLiveCount(), 1u) << "an empty ring takes the first frame";
    // These steps last 1 s in all, well under the life of 5 s, so the first frame cannot age out
    // and hide an added one.
    for (int i = 0; i < 10; ++i)
        Step(0.1f, 0.0f);
    EXPECT_EQ(mSystem.GetFrames().GetLiveCount(), 1u);
    Step(0.1f, 0.4f);
    EXPECT_EQ(mSystem.GetFrames().GetLiveCount(), 1u) << "0.4 is within 1 / 2 of the last frame";
    // More than half a unit from both earlier places of the owner, so a second frame is due.
    Step(0.1f, 1.0f);
    EXPECT_EQ(mSystem.GetFrames().GetLiveCount(), 2u);
}

TEST_F(GRTrailSystemTest, FramesAgeAwayAndTheBoxCoversTheLiveOnes)
{
    Make(TimeSampled(0.25f, 10.0f, 0));
    for (int i = 0; i < 3; ++i)
        Step(0.1f, float(i));
    BUBox box;
    float length = 0.0f;
    mSystem.UpdateClippingBBoxAndMotionTrailLength(box, BUVector3(), length);
    EXPECT_EQ(mSystem.GetFrames().GetLiveCount(), 3u);
    // Live frames at 0, 1 and 2 give a box from 0 to 2: centre 1, half extent 1, length 2.
    EXPECT_NEAR(box.mCenter.x, 1.0f, kTolerance);
    EXPECT_NEAR(box.mHalfExtents.x, 1.0f, kTolerance);
    EXPECT_NEAR(length, 2.0f, kTolerance);
    Step(0.1f, 3.0f);
    Step(0.1f, 4.0f);
    EXPECT_EQ(mSystem.GetFrames().GetLiveCount(), 3u) << "frames older than 0.25 s die";
}

} // namespace

} // namespace GRTrailSystemTest_cpp
