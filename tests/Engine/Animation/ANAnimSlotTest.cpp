// Animation slots: how far time advances each update, how a new time is
// recorded and applied, and which slot types are additive.
#include <limits>

#include <gtest/gtest.h>

#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/ANAnimationHandler.h"

namespace ANAnimSlotTest_cpp {

namespace {

// Update returns 0 and leaves the slot's time alone, so the times checked below come from the base
// class and the values the tests set.
class FakeSlot : public ANAnimSlot {
public:
    explicit FakeSlot(AnimationType_e type, float duration = 2.0f) : ANAnimSlot(type), mfDuration(duration) {}
    int Update(ANAnimationHandler&, ANUpdateNode&) override { return 0; }
    float GetDuration() const override { return mfDuration; }

private:
    float mfDuration;
};

struct DeltaCase {
    const char* name;
    AnimationType_e type;
    uint8_t state;
    uint32_t flags;
    float speed;
    float delta;
    float inverse;
};

class ANAnimSlotDeltaTest : public testing::TestWithParam<DeltaCase> {};

TEST_P(ANAnimSlotDeltaTest, TheDeltaFollowsStateFlagsAndSpeed)
{
    const DeltaCase& c = GetParam();
    FakeSlot slot(c.type);
    slot.mucState = c.state;
    slot.muiFlags = c.flags;
    slot.mfSpeed = c.speed;
    // Starts at a value no case expects, so the check fails unless GetDeltaT writes the inverse on
    // the paths that return 0 as well.
    float inverse = -1.0f;
    EXPECT_FLOAT_EQ(slot.GetDeltaT(0.1f, false, inverse), c.delta);
    EXPECT_FLOAT_EQ(inverse, c.inverse);
}

// With a 0.1 s step, speed 2 gives 0.1 * 2 = 0.2 and the inverse 1 / 2 = 0.5. Where time stands
// still the inverse is 1, which also covers speed 0, where 1 / speed has no value. A held keyframe
// needs kFlagAdvanceHeld to move; the two held transition types move without it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ANAnimSlotDeltaTest,
    testing::Values(
        DeltaCase{"Playing", ANIMTYPE_KF, ANAnimSlot::kStatePlaying, 0, 2.0f, 0.2f, 0.5f},
        DeltaCase{"HeldKeyframe", ANIMTYPE_KF, ANAnimSlot::kStateHeld, 0, 2.0f, 0.0f, 1.0f},
        DeltaCase{"HeldKeyframeAdvancing", ANIMTYPE_KF, ANAnimSlot::kStateHeld, ANAnimSlot::kFlagAdvanceHeld, 2.0f, 0.2f, 0.5f},
        DeltaCase{"HeldTransition", ANIMTYPE_TRANSITION, ANAnimSlot::kStateHeld, 0, 1.0f, 0.1f, 1.0f},
        DeltaCase{"HeldProceduralTransition", ANIMTYPE_PROC_TRANSITION, ANAnimSlot::kStateHeld, 0, 1.0f, 0.1f, 1.0f},
        DeltaCase{"SpeedZero", ANIMTYPE_KF, ANAnimSlot::kStatePlaying, 0, 0.0f, 0.0f, 1.0f},
        DeltaCase{"SpeedNegative", ANIMTYPE_KF, ANAnimSlot::kStatePlaying, 0, -1.0f, 0.0f, 1.0f},
        DeltaCase{"MeasuredTimeNotAskedFor", ANIMTYPE_KF, ANAnimSlot::kStatePlaying, ANAnimSlot::kFlagMeasuredTime, 1.0f,
                  0.1f, 1.0f}),
    [](const testing::TestParamInfo<DeltaCase>& info) { return info.param.name; });

TEST(ANAnimSlot, ANewTimeIsValidatedAndKeptUntilTheNextUpdate)
{
    ANAnimationHandler handler;
    FakeSlot slot(ANIMTYPE_KF, 2.0f);
    slot.mfTime = 0.5f;
    // The pending time is an offset from mfTime, not a target: 5 is limited to the duration 2, and
    // 2 - 0.5 leaves 1.5. mfTime itself waits for SetTimeApply.
    slot.SetTime(5.0f);
    EXPECT_FLOAT_EQ(slot.mfPendingTime, 1.5f) << "lands on the duration";
    EXPECT_FLOAT_EQ(slot.mfTime, 0.5f);
    // Applying adds the offset, 0.5 + 1.5 = 2, and clears it, so a second call would not move the
    // slot again.
    EXPECT_FLOAT_EQ(slot.SetTimeApply(handler, nullptr), 2.0f);
    EXPECT_FLOAT_EQ(slot.mfPendingTime, 0.0f);

    slot.SetTime(-3.0f);
    EXPECT_FLOAT_EQ(slot.mfPendingTime, -2.0f) << "lands on 0";
    // Replaces the pending -2 instead of adding to it.
    slot.SetTime(2.0f);
    EXPECT_FLOAT_EQ(slot.mfPendingTime, 0.0f) << "the current time again";
    // NaN fails every ordered comparison, so it needs handling beyond an ordinary range check.
    slot.SetTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(slot.mfPendingTime, 0.0f) << "not finite: the current time";
    EXPECT_FLOAT_EQ(slot.SetTimeApply(handler, nullptr), 2.0f);
}

TEST(ANAnimSlot, ATransitionIgnoresANewTime)
{
    FakeSlot slot(ANIMTYPE_TRANSITION, 2.0f);
    // A pending time is planted first, so the 0 below shows that SetTime clears it and does not
    // merely return early.
    slot.mfPendingTime = 0.25f;
    slot.SetTime(1.0f);
    EXPECT_FLOAT_EQ(slot.mfPendingTime, 0.0f);
}

TEST(ANAnimSlot, AdditiveTypes)
{
    EXPECT_TRUE(FakeSlot(ANIMTYPE_KF_ADD).IsAdditive());
    EXPECT_TRUE(FakeSlot(ANIMTYPE_PROC_AUTO_ADD).IsAdditive());
    EXPECT_FALSE(FakeSlot(ANIMTYPE_KF).IsAdditive());
    EXPECT_FALSE(FakeSlot(ANIMTYPE_TREE).IsAdditive());
}

TEST(ANAnimSlot, ANewSlotIsStoppedAtTimeZero)
{
    FakeSlot slot(ANIMTYPE_KF);
    EXPECT_EQ(slot.mucState, ANAnimSlot::kStateStopped);
    EXPECT_EQ(slot.muiBone, ANAnimSlot::kNoBone);
    EXPECT_FLOAT_EQ(slot.mfSpeed, 1.0f);
    EXPECT_FLOAT_EQ(slot.mfWeight, 1.0f);
    EXPECT_EQ(slot.GetResource(), nullptr);
}

} // namespace

} // namespace ANAnimSlotTest_cpp
