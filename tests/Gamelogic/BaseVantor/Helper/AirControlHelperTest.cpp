// The air control: one step of the in-air steering from the defaults over a
// table of starting velocities and sticks, the blend toward other settings,
// and block records read field by field.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseVantor/Helper/AirControlHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace AirControlHelperTest_cpp {

namespace {

constexpr float kEps = 1e-4f;
constexpr float kDt = 0.1f;

TEST(AirControlHelperTest, OneStepFromTheDefaults)
{
    struct Case {
        const char* name;
        BXVector3 start;
        BXVector3 stick;
        float magnitude;
        BXVector3 expected;
    };
    const float turned = 33.25f / std::sqrt(8.0f * 8.0f + 35.0f * 35.0f);
    const Case cases[] = {
        {"from rest", {0, -7, 0}, {1, 0, 0}, 1.0f, {5.0f, -7, 0}},
        {"against a slow motion accelerates", {0, -7, 4}, {0, 0, -1}, 1.0f, {0, -7, -1.6f}},
        {"against a fast motion brakes", {0, -7, 10}, {0, 0, -1}, 1.0f, {0, -7, 8.7f}},
        {"above the cap decays", {0, -7, 35}, {1, 0, 0}, 1.0f, {8.0f * turned, -7, 35.0f * turned}},
        {"released", {0, -7, 20}, {0, 0, 0}, 0.0f, {0, -7, 17.4f}},
        {"still and released", {0, -7, 0}, {0, 0, 0}, 0.0f, {0, -7, 0}},
    };
    const AirControlHelper air;
    for (const Case& c : cases) {
        BXVector3 v = c.start;
        air.AdjustInAirVelocity(kDt, c.stick, c.magnitude, &v);
        EXPECT_NEAR(v.x, c.expected.x, kEps) << c.name;
        EXPECT_EQ(v.y, c.expected.y) << c.name;
        EXPECT_NEAR(v.z, c.expected.z, kEps) << c.name;
    }
}

// Each step moves a field by at most target x rate x dt, so with rate 0.5
// any gap no larger than the target closes within two seconds.
TEST(AirControlHelperTest, InterpolationClosesTheGapWithinTwoSecondsAndTheHighThresholdTwiceAsFast)
{
    AirControlHelper target;
    target.mfHighSpeedAccel = 50.0f;
    target.mfMaxSpeed = 60.0f;
    target.mfReleaseDrag = 1.0f;
    target.mfOverSpeedDrag = 2.0f;
    target.mfReverseCos = 0.5f;
    target.mfBrakeMinSpeed = 9.0f;
    target.mfLowSpeedAccel = 30.0f;
    target.mfLowSpeedThreshold = 2.0f;
    target.mfHighSpeedThreshold = 20.0f;

    AirControlHelper blended;
    blended.InterpolateTo(target, kDt, 0.5f);
    // One step is target x rate x dt; the high-speed threshold takes two.
    EXPECT_NEAR(blended.mfMaxSpeed, 30.0f + 60.0f * 0.5f * kDt, kEps);
    EXPECT_NEAR(blended.mfHighSpeedThreshold, 8.0f + 2.0f * 20.0f * 0.5f * kDt, kEps);

    for (int step = 1; step < 20; ++step)
        blended.InterpolateTo(target, kDt, 0.5f);
    const float* got = &blended.mfHighSpeedAccel;
    const float* want = &target.mfHighSpeedAccel;
    for (int field = 0; field < 9; ++field)
        EXPECT_NEAR(got[field], want[field], kEps) << field;
}

TEST(AirControlHelperTest, BlockFieldsAreReadByOffsetAndAShortRecordIsRefused)
{
    std::vector<uint8_t> record(44, 0);
    const struct {
        uint32_t offset;
        float value;
    } fields[] = {{12, 31.0f}, {16, 1.5f}, {20, 6.0f}, {24, 81.0f}, {28, 51.0f}, {32, 4.0f}, {36, 9.0f}, {40, 0.7f}};
    for (const auto& f : fields)
        std::memcpy(record.data() + f.offset, &f.value, sizeof(float));

    AirControlHelper air;
    air.ReadBlock(record.data(), static_cast<uint32_t>(record.size()));
    EXPECT_EQ(air.mfMaxSpeed, 31.0f);
    EXPECT_EQ(air.mfReleaseDrag, 1.5f);
    EXPECT_EQ(air.mfBrakeMinSpeed, 6.0f);
    EXPECT_EQ(air.mfHighSpeedAccel, 81.0f);
    EXPECT_EQ(air.mfLowSpeedAccel, 51.0f);
    EXPECT_EQ(air.mfLowSpeedThreshold, 4.0f);
    EXPECT_EQ(air.mfHighSpeedThreshold, 9.0f);
    EXPECT_EQ(air.mfOverSpeedDrag, 0.7f);
    EXPECT_NEAR(air.mfReverseCos, 0.8660254f, 1e-7f);

    AirControlHelper shortOne;
    shortOne.ReadBlock(record.data(), 40);
    EXPECT_EQ(shortOne.mfMaxSpeed, 30.0f);
    EXPECT_EQ(shortOne.mfOverSpeedDrag, 0.5f);
}

} // namespace

} // namespace AirControlHelperTest_cpp
