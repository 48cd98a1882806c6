// Blend jobs on small poses with hand-computed results: the weight
// thresholds, the additive rules, the order of rotations, the changed
// range and the morph weights.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/Jobs/ANJobBlendBuffers.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "ANPoseFixture.h"

namespace ANJobsBlendTest_cpp {

namespace {

// The tests fill source poses through TestPose, run one ANJobsBlend operation into a destination
// and check bones, morphs, changed bits and range. Sources often hold different bones on purpose,
// so that combined, copied and skipped bones can be told apart by index. An additive pose also
// carries a factor, set with Additive and read back as mfWeight, which scales what it contributes.
// The last test reaches an operation through a job's flags instead of calling it directly.
constexpr float kHalf = 0.70710678f;
const std::array<float, 4> kIdentity = {0.0f, 0.0f, 0.0f, 1.0f};
// Quaternions are stored x, y, z, w. kHalf is both the sine and cosine of 45 degrees, half the
// turn, so this is a quarter turn about x.
const std::array<float, 4> kAboutX = {kHalf, 0.0f, 0.0f, kHalf};
const std::array<float, 4> kAboutY = {0.0f, kHalf, 0.0f, kHalf};

// Rotations are compared component by component, so q and -q count as different here although they
// turn a bone the same way.
void ExpectTransform(const CMTransforms& actual, const CMTransforms& expected, const char* what)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual.mafTranslation[i], expected.mafTranslation[i], 1e-5f) << what << " t" << i;
        EXPECT_NEAR(actual.mafScale[i], expected.mafScale[i], 1e-5f) << what << " s" << i;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual.mafRotation[i], expected.mafRotation[i], 1e-5f) << what << " q" << i;
}

TEST(ANJobsBlend, BlendCopiesOutsideTheThresholdsAndInterpolatesBetween)
{
    TestPose a;
    TestPose b;
    a.Set(0, Transform(0.0f)).Set(1, Transform(10.0f));
    b.Set(0, Transform(4.0f)).Set(2, Transform(20.0f));
    struct Case {
        float w;
        float bone0;
    };
    // With 0 in A and 4 in B, weight 0.25 gives 1.0. Interpolating at 0.9995 would give 3.998 and
    // at 0.0005 would give 0.002, both outside the tolerance, so the outer cases pass only if the
    // nearer pose is copied.
    for (const Case c : {Case{0.9995f, 4.0f}, Case{0.0005f, 0.0f}, Case{0.25f, 1.0f}}) {
        TestPose dst;
        ANJobsBlend::Blend(*dst, *a, b.Get(), c.w);
        EXPECT_NEAR(dst->mpTransforms[0].mafTranslation[0], c.bone0, 1e-5f) << c.w;
        EXPECT_FLOAT_EQ(dst->mpTransforms[1].mafTranslation[0], 10.0f) << "only in A: " << c.w;
        EXPECT_FLOAT_EQ(dst->mpTransforms[2].mafTranslation[0], 20.0f) << "only in B: " << c.w;
        // The range is the union of both sources: A has bones 0 and 1, B has 0 and 2.
        EXPECT_EQ(dst->muiFirstChanged, 0u);
        EXPECT_EQ(dst->muiLastChanged, 2u);
        EXPECT_TRUE(dst->IsWritten());
        EXPECT_FALSE(dst->IsAdditive());
    }
}

// q and -q are one rotation: the blend takes the shorter arc.
TEST(ANJobsBlend, BlendTakesTheShorterArc)
{
    TestPose a;
    TestPose b;
    a.Set(0, Transform(0.0f, kAboutX));
    // This is kAboutX with every sign flipped. Mixing the two half and half without aligning the
    // signs would cancel to a zero quaternion.
    b.Set(0, Transform(0.0f, {-kHalf, 0.0f, 0.0f, -kHalf}));
    TestPose dst;
    ANJobsBlend::Blend(*dst, *a, b.Get(), 0.5f);
    ExpectTransform(dst->mpTransforms[0], Transform(0.0f, kAboutX), "same rotation");
}

TEST(ANJobsBlend, UnsetMorphsStayUnsetAndSetOnesBlend)
{
    TestPose a;
    TestPose b;
    // Morph 1 gives 0.2 + 0.5 x (0.6 - 0.2) = 0.4. Morph 0 is set in neither pose and must keep
    // the marker instead of having it blended as a weight.
    a.Set(0, Transform(0.0f)).Morph(1, 0.2f);
    b.Set(0, Transform(0.0f)).Morph(1, 0.6f);
    TestPose dst;
    ANJobsBlend::Blend(*dst, *a, b.Get(), 0.5f);
    EXPECT_EQ(dst->mpMorphs[0], ANAnimBuffer::kNoMorph);
    EXPECT_FLOAT_EQ(dst->mpMorphs[1], 0.4f);
}

TEST(ANJobsBlend, AddAppliesTheAdditiveAfterTheBase)
{
    TestPose base;
    TestPose additive;
    // At factor 1.0, bone 0 combines to scale 2 x 3 = 6 and translation 1 + 3 = 4, and morph 0 to
    // 0.5 + 0.25 = 0.75.
    base.Set(0, Transform(1.0f, kAboutX, 2.0f)).Set(1, Transform(5.0f)).Morph(0, 0.5f);
    additive.Set(0, Transform(3.0f, kAboutY, 3.0f)).Set(4, Transform(9.0f)).Additive(1.0f).Morph(0, 0.25f);
    TestPose dst;
    ANJobsBlend::Add(*dst, *base, additive.Get());

    const BUQuaternion expected = BUQuaternion(kAboutX[0], kAboutX[1], kAboutX[2], kAboutX[3]) *
                                  BUQuaternion(kAboutY[0], kAboutY[1], kAboutY[2], kAboutY[3]);
    // The z parts of the two products are about 0.5 in size with opposite signs, while w is 0.5 in
    // both, so only z shows which order was used.
    const BUQuaternion reversed = BUQuaternion(kAboutY[0], kAboutY[1], kAboutY[2], kAboutY[3]) *
                                  BUQuaternion(kAboutX[0], kAboutX[1], kAboutX[2], kAboutX[3]);
    ASSERT_GT(std::fabs(expected.z - reversed.z), 0.1f) << "the two orders must differ";
    const CMTransforms& bone = dst->mpTransforms[0];
    EXPECT_NEAR(bone.mafRotation[2], expected.z, 1e-5f);
    EXPECT_NEAR(bone.mafRotation[3], expected.w, 1e-5f);
    EXPECT_FLOAT_EQ(bone.mafScale[0], 6.0f);
    EXPECT_FLOAT_EQ(bone.mafTranslation[0], 4.0f);
    EXPECT_FLOAT_EQ(dst->mpTransforms[1].mafTranslation[0], 5.0f) << "only in the base: copied";
    EXPECT_FALSE(dst->IsChanged(4)) << "only in the additive: not written";
    EXPECT_FLOAT_EQ(dst->mpMorphs[0], 0.75f);
    EXPECT_FALSE(dst->IsAdditive());
}

TEST(ANJobsBlend, ATinyAdditiveFactorCopiesTheBase)
{
    // Even the smaller factor would move the translation by 3 x 0.00005 = 0.00015 if it were
    // applied, more than the tolerance allows.
    for (const float factor : {0.0005f, 0.00005f}) {
        TestPose base;
        TestPose additive;
        base.Set(0, Transform(1.0f, kAboutX));
        additive.Set(0, Transform(3.0f, kAboutY)).Additive(factor);
        TestPose dst;
        ANJobsBlend::Add(*dst, *base, additive.Get());
        ExpectTransform(dst->mpTransforms[0], Transform(1.0f, kAboutX), "base");
        EXPECT_TRUE(dst->IsChanged(0));
    }
}

TEST(ANJobsBlend, AddGetTRSScalesEachPartByTheFactor)
{
    CMTransforms out;
    ANJobsBlend::AddGetTRS(out, Transform(4.0f, {-kHalf, 0.0f, 0.0f, -kHalf}, 3.0f), 0.5f);
    EXPECT_FLOAT_EQ(out.mafTranslation[0], 2.0f);
    // Scale is weighted around 1, not 0: 1 + (3 - 1) x 0.5 = 2. A plain product would give 1.5.
    EXPECT_FLOAT_EQ(out.mafScale[1], 2.0f);
    // Half of a quarter turn about x, from the w-positive form of the rotation.
    EXPECT_NEAR(out.mafRotation[0], std::sin(M_PI / 8.0), 1e-5f);
    // Half the quarter turn is 45 degrees, and a quaternion holds half its angle, hence pi / 8.
    EXPECT_NEAR(out.mafRotation[3], std::cos(M_PI / 8.0), 1e-5f);
}

TEST(ANJobsBlend, ReplaceFromAnAdditivePoseResetsAnAbsoluteDestinationFirst)
{
    TestPose dst;
    dst.Set(3, Transform(7.0f)).Morph(0, 0.9f);
    TestPose src;
    src.Set(0, Transform(1.0f)).Additive(0.5f);
    // The destination holds absolute values and the source additive ones. Keeping bone 3 or the
    // old morph would mix the two kinds in one pose, so both must be gone afterwards.
    ANJobsBlend::Replace(*dst, *src);
    EXPECT_TRUE(dst->IsChanged(0));
    EXPECT_FALSE(dst->IsChanged(3));
    EXPECT_EQ(dst->muiFirstChanged, 0u);
    EXPECT_EQ(dst->muiLastChanged, 0u);
    EXPECT_EQ(dst->mpMorphs[0], ANAnimBuffer::kNoMorph);
    EXPECT_TRUE(dst->IsAdditive());
    EXPECT_FLOAT_EQ(dst->mfWeight, 0.5f);
}

TEST(ANJobsBlend, TheChangedRangeCoversEveryOperation)
{
    TestPose first;
    TestPose second;
    first.Set(1, Transform(1.0f)).Set(2, Transform(2.0f));
    second.Set(5, Transform(5.0f)).Set(6, Transform(6.0f));
    TestPose dst;
    ANJobsBlend::Replace(*dst, *first);
    ANJobsBlend::Replace(*dst, *second);
    // The range gives only the outer bounds: bones 3 and 4 lie inside 1 to 6 although neither
    // Replace wrote them.
    EXPECT_EQ(dst->muiFirstChanged, 1u);
    EXPECT_EQ(dst->muiLastChanged, 6u);
    for (uint32_t bone : {1u, 2u, 5u, 6u})
        EXPECT_TRUE(dst->IsPresent(bone)) << bone;
}

TEST(ANJobsBlend, ReplaceBothTakesBWhereBothHaveTheBone)
{
    TestPose a;
    TestPose b;
    a.Set(0, Transform(1.0f)).Set(1, Transform(2.0f)).Morph(0, 0.1f).Morph(1, 0.2f);
    // B lacks bone 0 and morph 0, so those must come from A.
    b.Set(1, Transform(8.0f)).Morph(1, 0.8f);
    TestPose dst;
    ANJobsBlend::ReplaceBoth(*dst, *a, b.Get());
    EXPECT_FLOAT_EQ(dst->mpTransforms[0].mafTranslation[0], 1.0f);
    EXPECT_FLOAT_EQ(dst->mpTransforms[1].mafTranslation[0], 8.0f);
    EXPECT_FLOAT_EQ(dst->mpMorphs[0], 0.1f);
    EXPECT_FLOAT_EQ(dst->mpMorphs[1], 0.8f);
}

TEST(ANJobsBlend, AdditiveBlendWithBothFactorsZeroLeavesTheDestinationAlone)
{
    TestPose a;
    TestPose b;
    a.Set(0, Transform(1.0f)).Additive(0.0f);
    b.Set(0, Transform(2.0f)).Additive(0.0f);
    TestPose dst;
    dst.Set(3, Transform(3.0f));
    // The byte comparison covers the buffer structure itself; the transform reached through
    // mpTransforms is saved and compared separately.
    const ANAnimBuffer before = *dst;
    const CMTransforms bone = dst->mpTransforms[3];
    ANJobsBlend::AddBlend(*dst, *a, b.Get(), 0.5f);
    EXPECT_EQ(std::memcmp(&before, dst.Get(), sizeof(before)), 0);
    ExpectTransform(dst->mpTransforms[3], bone, "untouched");
}

TEST(ANJobsBlend, AdditiveBlendMixesTheScaledTransformsAndClearsTheRest)
{
    TestPose a;
    TestPose b;
    a.Set(0, Transform(2.0f)).Set(1, Transform(4.0f)).Additive(0.5f);
    b.Set(0, Transform(6.0f)).Set(2, Transform(8.0f)).Additive(1.0f);
    TestPose dst;
    // Bones 1 and 2 start out marked in the destination, so the check on bone 1 shows that its old
    // bit is cleared, not merely left unset.
    dst.Set(1, Transform(0.0f)).Set(2, Transform(0.0f));
    a->mpChanged[0] &= static_cast<uint8_t>(~0x2); // bone 1 leaves A: in neither source now
    ANJobsBlend::AddBlend(*dst, *a, b.Get(), 0.5f);
    // Each source is scaled by its own factor before mixing: 2 x 0.5 = 1 and 6 x 1.0 = 6, which
    // give 3.5 at equal shares.
    EXPECT_FLOAT_EQ(dst->mpTransforms[0].mafTranslation[0], 0.5f * 1.0f + 0.5f * 6.0f);
    EXPECT_FLOAT_EQ(dst->mpTransforms[2].mafTranslation[0], 8.0f) << "one source: its own factor";
    EXPECT_FALSE(dst->IsChanged(1)) << "in neither source";
    EXPECT_TRUE(dst->IsAdditive());
    // The factors are already worked into the transforms, so the result carries 1.0 and they are
    // not applied twice.
    EXPECT_FLOAT_EQ(dst->mfWeight, 1.0f);
}

TEST(ANJobsBlend, AdditiveAddMorphsStartFromTheDestinationsOwnWeights)
{
    TestPose a;
    TestPose b;
    a.Set(0, Transform(1.0f, kAboutX)).Additive(1.0f).Morph(0, 0.2f).Morph(1, 0.4f);
    // B's morph weight of 0.9 has no part in the expected results.
    b.Set(0, Transform(2.0f, kAboutY)).Additive(1.0f).Morph(0, 0.9f);
    TestPose dst;
    dst.Morph(0, 0.6f);
    ANJobsBlend::AddAdd(*dst, *a, b.Get(), 0.5f);
    // Destination factor 1.0 after the bones: 0.6 x 0.5 + 0.2 x (1.0 x 0.5).
    EXPECT_FLOAT_EQ(dst->mpMorphs[0], 0.4f);
    EXPECT_FLOAT_EQ(dst->mpMorphs[1], 0.2f) << "unset in the destination: A's share only";
    const BUQuaternion expected = BUQuaternion(kAboutX[0], kAboutX[1], kAboutX[2], kAboutX[3]) *
                                  BUQuaternion(kAboutY[0], kAboutY[1], kAboutY[2], kAboutY[3]);
    EXPECT_NEAR(dst->mpTransforms[0].mafRotation[2], expected.z, 1e-5f);
    // The 0.5 passed to AddAdd weighs the morphs but not the bones, whose translations simply add:
    // 1 + 2 = 3.
    EXPECT_FLOAT_EQ(dst->mpTransforms[0].mafTranslation[0], 3.0f);
    EXPECT_TRUE(dst->IsAdditive());
}

TEST(ANJobsBlend, AJobRunsItsOperationAndIsMarkedRun)
{
    TestPose base;
    TestPose additive;
    base.Set(0, Transform(1.0f));
    additive.Set(0, Transform(2.0f)).Additive(1.0f);
    TestPose dst;
    ANJobBlendBuffers job;
    job.muiFlags = ANJobBlendBuffers::kAddBA;
    job.mpA = additive.Get();
    job.mpB = base.Get();
    job.mpDst = dst.Get();
    ANJobsBlend::JobBlend(job);
    // The run bit is added beside the operation bit, which stays readable after the job.
    EXPECT_EQ(job.muiFlags, ANJobBlendBuffers::kAddBA | ANJobBlendBuffers::kRun);
    EXPECT_FLOAT_EQ(dst->mpTransforms[0].mafTranslation[0], 3.0f) << "B is the base, A the additive";
}

} // namespace

} // namespace ANJobsBlendTest_cpp
