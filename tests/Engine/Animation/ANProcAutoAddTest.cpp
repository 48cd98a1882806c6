// Automatic additive aiming: which additive animations play at what factor
// for a target's direction, the older record, replaying a step of 0, and
// the inertia kind that never reacts.
#include <cmath>

#include <gtest/gtest.h>

#include "Engine/Animation/AnimType/Procedural/ANProceduralAutoAddInertia.h"
#include "ANProcFixture.h"

namespace ANProcAutoAddTest_cpp {

namespace {

// The using declaration makes PlayProc public, so tests can start the animation from a record
// without going through a cue.
class AutoAddProbe : public ANProceduralAutoAdd {
public:
    using ANProceduralAutoAdd::PlayProc;
};

class InertiaProbe : public ANProceduralAutoAddInertia {
public:
    using ANProceduralAutoAddInertia::PlayProc;
};

class ANProcAutoAddTest : public ANProcFixture {
protected:
    void SetUp() override
    {
        ANProcFixture::SetUp();
        // Slot i moves bone 1 by i + 1 along x.
        for (unsigned int i = 0; i < AnimCueProcAutoAdd::kSlots; ++i) {
            // Both keys hold the same x, so the pose does not depend on the time sampled. The
            // offset of 1 makes each slot's translation distinct and non-zero, which lets Shown
            // work back to the slot.
            const float x = static_cast<float>(i + 1);
            RZHAnim* anim = LoadAnim(0x600 + i, Keys({{0, x, x}}, 1.0f), 1.0f, {}, kAdditive, {{0x201, 0}});
            ASSERT_NE(anim, nullptr);
            mRecord.maSlots[i].muiAnimation = anim->GetHandle();
        }
        // The same pose as slot 0 but without the additive flag, so that flag is the only reason
        // for it to be refused.
        RZHAnim* plain = LoadAnim(0x610, Keys({{0, 1.0f, 1.0f}}, 1.0f), 1.0f, {}, 0, {{0x201, 0}});
        ASSERT_NE(plain, nullptr);
        mPlain = plain->GetHandle();
    }

    // The slot the output shows (from bone 1's x) and the output's factor.
    std::pair<int, float> Shown()
    {
        // A slot of -1 means that the output has no bone 1, so nothing was shown.
        if (!mOut->IsPresent(1))
            return {-1, 0.0f};
        // The factor stays in the buffer's weight and is not multiplied into the translation, so x
        // = 3 reads as slot 2 at any factor. This holds only while a single slot plays; a combined
        // pose has no slot to name.
        return {static_cast<int>(std::lround(mOut->mpTransforms[1].mafTranslation[0])) - 1, mOut->mfWeight};
    }

    static constexpr uint32_t kAdditive = 0x1;
    AnimCueProcAutoAdd mRecord;
    ResourceHandle mPlain = kNoResourceHandle;
};

// The factor is the angle from forward divided by 90 degrees: 45 gives 0.5 and 30 gives 1/3. A
// target behind is folded to the front on the same side, so (-1, 0, -1), at 135 degrees, counts as
// 45. With x as forward, a target towards +z falls on the minus-x side.
TEST_F(ANProcAutoAddTest, TheTargetsDirectionChoosesTheSideAnimationAndItsFactor)
{
    struct Case {
        const char* name;
        BUVector3 target;
        uint32_t options;
        int written;
        int slot;
        float factor;
    };
    const Case cases[] = {
        {"straight ahead", {0, 0, 5}, 0, 0, -1, 0.0f},
        {"45 degrees to -x", {-1, 0, 1}, 0, 1, AnimCueProcAutoAdd::kSlotSideMinusX, 0.5f},
        {"behind, mirrored", {-1, 0, -1}, 0, 1, AnimCueProcAutoAdd::kSlotSideMinusX, 0.5f},
        {"30 degrees to +x", {1, 0, std::sqrt(3.0f)}, 0, 1, AnimCueProcAutoAdd::kSlotSidePlusX, 1.0f / 3.0f},
        {"straight above", {0, 5, 0}, 0, 0, -1, 0.0f},
        {"forward is x: ahead", {5, 0, 0}, AnimCueProcAutoAdd::kOptionForwardX, 0, -1, 0.0f},
        {"forward is x: 45 degrees", {1, 0, 1}, AnimCueProcAutoAdd::kOptionForwardX, 1,
         AnimCueProcAutoAdd::kSlotSideMinusX, 0.5f},
    };
    for (const Case& c : cases) {
        // A new instance for each case, so no pose or target carries over from the one before.
        AutoAddProbe autoAdd;
        AnimCueProcAutoAdd record = mRecord;
        record.mTarget = At(c.target.x, c.target.y, c.target.z);
        record.muiOptions = c.options;
        autoAdd.PlayProc(mHandler, &record, 1);
        EXPECT_EQ(Evaluate(autoAdd, 0.1f), c.written) << c.name;
        const auto [slot, factor] = Shown();
        EXPECT_EQ(slot, c.slot) << c.name;
        // With nothing written the weight has no meaning, so the slot of -1 is the whole check.
        if (c.written != 0) {
            EXPECT_TRUE(mOut->IsAdditive()) << c.name;
            EXPECT_NEAR(factor, c.factor, 1e-4f) << c.name;
        }
    }
}

TEST_F(ANProcAutoAddTest, TheSideAndVerticalPosesCombineAndAStepOfZeroReplaysThem)
{
    AutoAddProbe autoAdd;
    AnimCueProcAutoAdd record = mRecord;
    // 45 degrees to +x and 30 degrees up.
    record.mTarget = At(1, std::tan(0.5235988f), 1);
    autoAdd.PlayProc(mHandler, &record, 1);
    ASSERT_EQ(Evaluate(autoAdd, 0.1f), 1);
    const CMTransforms combined = mOut->mpTransforms[1];
    const float weight = mOut->mfWeight;
    // With two poses the factors are already worked into the combined transform, so the buffer's
    // own weight is 1, unlike the single-slot cases.
    EXPECT_FLOAT_EQ(weight, 1.0f);
    // Both poses went in: neither slot's translation alone.
    EXPECT_GT(combined.mafTranslation[0], 0.0f);
    EXPECT_NE(std::lround(combined.mafTranslation[0]), 1);

    // The target moves away, but a step of 0 shows the last pose again.
    const AnimCueProcAutoAdd ahead = [&] {
        AnimCueProcAutoAdd r = mRecord;
        r.mTarget = At(0, 0, 5);
        return r;
    }();
    // Straight ahead plays nothing, so any output after this can only be the remembered pose.
    autoAdd.UpdateTarget(mHandler, &ahead, 1);
    ASSERT_EQ(Evaluate(autoAdd, 0.0f), 1);
    EXPECT_FLOAT_EQ(mOut->mpTransforms[1].mafTranslation[0], combined.mafTranslation[0]);
    EXPECT_FLOAT_EQ(mOut->mfWeight, weight);
    // The new target was taken even though the step of 0 did not show it: the first real step
    // evaluates it and writes nothing.
    EXPECT_EQ(Evaluate(autoAdd, 0.1f), 0);
}

TEST_F(ANProcAutoAddTest, TheOlderRecordAndRefusedAnimations)
{
    AutoAddProbe autoAdd;
    AnimCueProcAutoAdd record = mRecord;
    // The size in the header decides which fields are read. The offset and the options set below
    // would change the angle clearly if they were used.
    record.mHeader.muiSize = AnimCueProcAutoAdd::kShortSize;
    record.mucOffsetMode = AnimCueProcAutoAdd::kOffsetWorld;
    record.mafTargetingOffset[2] = 100.0f;
    record.muiOptions = AnimCueProcAutoAdd::kOptionForwardX;
    // The first target lies on the minus-x side, so this slot matters only for the second target.
    // A refused animation does not stop the other slots from playing.
    record.maSlots[AnimCueProcAutoAdd::kSlotSidePlusX].muiAnimation = mPlain;
    record.mTarget = At(-1, 0, 2);
    autoAdd.PlayProc(mHandler, &record, 1);
    // Neither the offset nor the option is read: the angle is measured from z at the origin.
    ASSERT_EQ(Evaluate(autoAdd, 0.1f), 1);
    EXPECT_EQ(Shown().first, static_cast<int>(AnimCueProcAutoAdd::kSlotSideMinusX));
    // One to the side and two ahead is atan(0.5), about 26.6 degrees, which over 90 degrees gives
    // a factor of about 0.295.
    EXPECT_NEAR(Shown().second, std::atan(0.5f) / 1.5707964f, 1e-4f);

    // A pose that is not additive leaves its slot empty.
    record.mTarget = At(1, 0, 1);
    autoAdd.UpdateTarget(mHandler, &record, 1);
    EXPECT_EQ(Evaluate(autoAdd, 0.1f), 0);
}

// Runs once with one reaction that is not additive and once with all of them usable. The outcome
// must be the same, so the lack of output does not come from a refused animation.
TEST_F(ANProcAutoAddTest, TheInertiaKindPlaysButNeverReacts)
{
    for (bool valid : {false, true}) {
        InertiaProbe inertia;
        AnimCueProcAutoAddInertia record;
        for (unsigned int i = 0; i < AnimCueProcAutoAdd::kSlots; ++i)
            record.mauiReactions[i] = mRecord.maSlots[i].muiAnimation;
        if (!valid)
            record.mauiReactions[2] = mPlain;
        inertia.PlayProc(mHandler, &record, 1);
        // Several frames, so that a reaction starting only after the first update would be seen
        // too.
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(Evaluate(inertia, 0.1f), 0) << valid;
            EXPECT_FALSE(inertia.ComputeInertia(mHandler, 0.1f)) << valid;
        }
        EXPECT_EQ(inertia.GetStateFlags(), 0u) << valid;
    }
}

} // namespace

} // namespace ANProcAutoAddTest_cpp
