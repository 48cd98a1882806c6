// Keyframe jobs on hand-built streams: each bone record form decoded to the
// keys it stands for, the pose interpolated from the keys, where reading
// stops, and streams cut anywhere read without passing their end.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/AnimType/ANBoneKF.h"
#include "Engine/Animation/Jobs/ANJobReadKF.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "ANPoseFixture.h"
#include "KFStreamWriter.h"

namespace ANJobsKFTest_cpp {

namespace {

constexpr float kStep = 0.1f;
constexpr float kTol = 1e-5f;
constexpr unsigned int kBones = 4;
constexpr unsigned int kMorphs = 2;

// A slot's key state for four bones (animation bone i -> object bone i) and
// two morphs, read by the jobs into a pose.
class KFReader {
public:
    KFReader() : mPose(kBones, kMorphs)
    {
        mBones.mpBones = mKeys;
        mBones.muiCount = kBones;
        mBones.ResetBonesValues();
        for (ANMorphKF& morph : mMorphKeys)
            morph = {0.0f, 0.0f, 0.0f, 1.0f, 0};
        mSphere.Reset();
    }

    ANJobReadKF_OUT Out(float time)
    {
        ANJobReadKF_OUT out;
        out.mfTime = time;
        out.muiBoneCount = kBones;
        out.muiMorphCount = kMorphs;
        out.mpBones = mKeys;
        out.mpMorphs = mMorphKeys;
        out.mpBoneMap = mBoneMap;
        out.mpMorphMap = mMorphMap;
        out.mpSphere = &mSphere;
        out.mpBuffer = mPose.Get();
        return out;
    }

    // Reads the stream (copied into a block of exactly its size) up to time.
    int32_t Read(const std::vector<uint8_t>& bytes, float time, ANJobReadKF_OUT* result = nullptr)
    {
        std::vector<uint8_t> exact(bytes);
        ANJobReadKF_IN in{time, kStep, 0, static_cast<uint32_t>(exact.size()), exact.data(), nullptr};
        ANJobReadKF_OUT out = Out(time);
        ANJobsKF::JobReadKF(&in, out);
        if (result != nullptr)
            *result = out;
        return out.miConsumed;
    }

    ANBoneKF mKeys[kBones];
    ANBoneKFArray mBones;
    ANMorphKF mMorphKeys[kMorphs];
    uint8_t mBoneMap[kBones] = {0, 1, 2, 3};
    uint8_t mMorphMap[kMorphs] = {1, 0};
    ANSphereKF mSphere;
    TestPose mPose;
};

void ExpectNear3(const float* actual, std::initializer_list<float> expected)
{
    unsigned int i = 0;
    for (float e : expected)
        EXPECT_NEAR(actual[i++], e, kTol) << "component " << i - 1;
}

struct BoneCase {
    const char* name;
    std::function<void(KFStreamWriter&)> write;
    std::function<void(const ANBoneKF&)> check;
};

// One frame at 0.5 s holding one record for bone 1, then an end record.
std::vector<uint8_t> OneRecord(const std::function<void(KFStreamWriter&)>& write)
{
    KFStreamWriter w;
    w.Frame(0.5f, 1);
    write(w);
    w.Align(4).EndRecord(9.0f);
    return w.Bytes();
}

TEST(ANJobsKFTest, EachBoneRecordFormDecodesToItsKeys)
{
    const BoneCase cases[] = {
        {"s16 translation, start and end",
         [](KFStreamWriter& w) { w.Bone0(1, 0x1 | 0x2 | 0x8).S16x({32767, -16384, 0}).S16x({3277, 0, -3277}); },
         [](const ANBoneKF& k) {
             ExpectNear3(k.mTranslation.mafStart, {10.0f, -16384 / 3276.7f, 0.0f});
             ExpectNear3(k.mTranslation.mafEnd, {1.0000916f, 0.0f, -1.0000916f});
             EXPECT_EQ(k.muiFlags, ANBoneKF::kKeyed | ANBoneKF::kTranslationEnd);
             EXPECT_FLOAT_EQ(k.mTranslation.mfStartTime, 0.5f);
             EXPECT_FLOAT_EQ(k.mTranslation.mfEndTime, 0.6f);
         }},
        {"s8 translation start, no end",
         [](KFStreamWriter& w) { w.Bone0(1, 0x1 | 0x2000).S8(127).S8(-127).S8(0); },
         [](const ANBoneKF& k) {
             ExpectNear3(k.mTranslation.mafStart, {0.05f, -0.05f, 0.0f});
             EXPECT_EQ(k.muiFlags, ANBoneKF::kKeyed);
         }},
        {"f32 translation with an end-time byte",
         [](KFStreamWriter& w) { w.Bone0(1, 0x1 | 0x2 | 0x4).F32x({1, 2, 3}).F32x({4, 5, 6}).U8(7); },
         [](const ANBoneKF& k) {
             ExpectNear3(k.mTranslation.mafStart, {1, 2, 3});
             ExpectNear3(k.mTranslation.mafEnd, {4, 5, 6});
             EXPECT_NEAR(k.mTranslation.mfEndTime, 0.5f + 7 * kStep, kTol);
         }},
        {"unit scaling start read from nothing, s16 end",
         [](KFStreamWriter& w) { w.Bone0(1, 0x10 | 0x100 | 0x20 | 0x80).S16x({16383, 8192, 32767}); },
         [](const ANBoneKF& k) {
             ExpectNear3(k.mScaling.mafStart, {1, 1, 1});
             ExpectNear3(k.mScaling.mafEnd, {16383 * 6.103888e-05f, 8192 * 6.103888e-05f, 32767 * 6.103888e-05f});
             EXPECT_EQ(k.muiFlags, ANBoneKF::kKeyed | ANBoneKF::kScalingEnd);
         }},
        {"rotation start, end and end-time byte",
         [](KFStreamWriter& w) { w.Bone0(1, 0x200 | 0x400 | 0x800).S16x({0, 0, 0, 32767}).S16x({32767, 0, 0, 0}).U8(3); },
         [](const ANBoneKF& k) {
             ExpectNear3(k.mRotation.mafStart, {0, 0, 0, 1});
             ExpectNear3(k.mRotation.mafEnd, {1, 0, 0, 0});
             EXPECT_NEAR(k.mRotation.mfEndTime, 0.8f, kTol);
             EXPECT_EQ(k.muiFlags, ANBoneKF::kKeyed | ANBoneKF::kRotationEnd);
         }},
        {"translation-only type: s16 start from the type bits",
         [](KFStreamWriter& w) { w.U8(0x3 | 0x04 | 0x20).U8(1).S16x({-32767, 0, 32767}); },
         [](const ANBoneKF& k) { ExpectNear3(k.mTranslation.mafStart, {-10.0f, 0.0f, 10.0f}); }},
        {"scaling-only type: unit start and f32 end",
         [](KFStreamWriter& w) { w.U8(0x1 | 0x04 | 0x08 | 0x40).U8(1).F32x({2, 3, 4}); },
         [](const ANBoneKF& k) {
             ExpectNear3(k.mScaling.mafStart, {1, 1, 1});
             ExpectNear3(k.mScaling.mafEnd, {2, 3, 4});
         }},
        {"rotation-only type: end key with time byte",
         [](KFStreamWriter& w) { w.U8(0x2 | 0x08 | 0x10).U8(1).S16x({0, 32767, 0, 0}).U8(2); },
         [](const ANBoneKF& k) {
             ExpectNear3(k.mRotation.mafEnd, {0, 1, 0, 0});
             // No start key and no valid end before: the start stays the reset identity.
             ExpectNear3(k.mRotation.mafStart, {0, 0, 0, 1});
             EXPECT_NEAR(k.mRotation.mfEndTime, 0.7f, kTol);
         }},
    };
    for (const BoneCase& c : cases) {
        KFReader reader;
        const std::vector<uint8_t> bytes = OneRecord(c.write);
        const int32_t consumed = reader.Read(bytes, 1.0f);
        EXPECT_EQ(consumed, static_cast<int32_t>(bytes.size()) - 12) << c.name;
        c.check(reader.mKeys[1]);
        EXPECT_EQ(reader.mKeys[0].muiFlags, 0u) << c.name;
    }
}

TEST(ANJobsKFTest, AMissingStartTakesThePreviousEndWhenItWasValid)
{
    KFReader reader;
    KFStreamWriter w;
    w.Frame(0.0f, 1).Bone0(2, 0x1 | 0x2 | 0x8).S16x({0, 0, 0}).S16x({3277, 0, 0});
    w.Frame(0.1f, 1).Bone0(2, 0x2 | 0x8).S16x({6554, 0, 0});
    w.Frame(0.2f, 1).Bone0(2, 0x1 | 0x8).S16x({-3277, 0, 0});
    w.Frame(0.3f, 1).Bone0(2, 0x2 | 0x8).S16x({0, 3277, 0});
    reader.Read(w.Bytes(), 0.1f);
    const ANBoneKF& key = reader.mKeys[2];
    ExpectNear3(key.mTranslation.mafStart, {1.0000916f, 0, 0});
    ExpectNear3(key.mTranslation.mafEnd, {2.0001831f, 0, 0});

    // Frame 0.2 has a start and no end (the end stops being valid); frame
    // 0.3 has no start, and the previous end is no longer valid.
    KFReader second;
    second.Read(w.Bytes(), 0.3f);
    ExpectNear3(second.mKeys[2].mTranslation.mafStart, {-1.0000916f, 0, 0});
    ExpectNear3(second.mKeys[2].mTranslation.mafEnd, {0, 1.0000916f, 0});
}

TEST(ANJobsKFTest, RecordsWithoutPayloadOrTargetAreConsumedWithoutChange)
{
    KFReader reader;
    reader.mBoneMap[3] = ANJobsKF::kUnmapped;
    KFStreamWriter w;
    // Type 0x80 holds no payload; bone 9 is past the map and bone 3 unmapped.
    w.Frame(0.0f, 4).U8(0x80).U8(0);
    w.Bone0(9, 0x1 | 0x8).S16x({100, 100, 100});
    w.Bone0(3, 0x1 | 0x8).S16x({100, 100, 100});
    w.Bone0(1, 0x1 | 0x8).S16x({3277, 0, 0});
    w.Align(4).EndRecord(1.0f);
    EXPECT_EQ(reader.Read(w.Bytes(), 0.5f), static_cast<int32_t>(w.Size()) - 12);
    EXPECT_EQ(reader.mKeys[0].muiFlags, ANBoneKF::kKeyed);
    ExpectNear3(reader.mKeys[0].mTranslation.mafStart, {0, 0, 0});
    EXPECT_EQ(reader.mKeys[3].muiFlags, 0u);
    ExpectNear3(reader.mKeys[3].mTranslation.mafStart, {0, 0, 0});
    ExpectNear3(reader.mKeys[1].mTranslation.mafStart, {1.0000916f, 0, 0});
}

TEST(ANJobsKFTest, ReadingStopsAtTheTargetTimeAndAtTheEndRecord)
{
    KFStreamWriter w;
    w.Frame(0.0f, 1).Bone0(0, 0x1 | 0x8).S16x({3277, 0, 0});
    const int32_t firstRecord = static_cast<int32_t>(w.Align(4).Size());
    w.Frame(0.5f, 1).Bone0(0, 0x1 | 0x8).S16x({6554, 0, 0});
    const int32_t secondRecord = static_cast<int32_t>(w.Align(4).Size());
    w.EndRecord(0.6f);
    w.Frame(0.7f, 1).Bone0(0, 0x1 | 0x8).S16x({9831, 0, 0});

    KFReader reader;
    EXPECT_EQ(reader.Read(w.Bytes(), 0.49f), firstRecord);
    // A record exactly at the target time is read.
    EXPECT_EQ(reader.Read(w.Bytes(), 0.5f), secondRecord);
    ExpectNear3(reader.mKeys[0].mTranslation.mafStart, {2.0001831f, 0, 0});
    // The end record stops reading for good: the bone keeps its final key.
    KFReader last;
    EXPECT_EQ(last.Read(w.Bytes(), 5.0f), secondRecord);
    ExpectNear3(last.mKeys[0].mTranslation.mafStart, {2.0001831f, 0, 0});
}

TEST(ANJobsKFTest, SphereCameraAndMorphBlocksAreRead)
{
    KFReader reader;
    KFStreamWriter w;
    w.Frame(0.25f, 0, 0x01 | 0x02, 2);
    w.F32x({1, 2, 3, 4, 5, 6, 7, 8, 2.0f});
    // Camera: the switch word (switch A on, B off), FOV, the skipped key, channel 1.
    w.U32(0x001 | 0x020 | 0x080 | 0x800).U32(0x2);
    w.F32x({0.5f, 1.0f, 1.25f}).F32x({9, 9, 9}).F32x({10.0f, 20.0f, 0.75f});
    w.Morph(0, 5, 50, -20).Morph(7, 1, 1, 1);
    w.EndRecord(3.0f);
    ANJobReadKF_OUT out;
    reader.Read(w.Bytes(), 1.0f, &out);

    EXPECT_EQ(reader.mSphere.muiFlags, ANSphereKF::kPresent | ANSphereKF::kInterpolate);
    EXPECT_FLOAT_EQ(reader.mSphere.mafEnd[3], 8.0f);
    EXPECT_FLOAT_EQ(reader.mSphere.mfStartTime, 0.25f);
    EXPECT_FLOAT_EQ(reader.mSphere.mfEndTime, 2.0f);

    EXPECT_EQ(out.muiFlags & (ANJobReadKF_OUT::kCameraKeys | ANJobReadKF_OUT::kSwitches),
              0x40u | 0x01u | ANJobReadKF_OUT::kSwitchAOn | ANJobReadKF_OUT::kSwitchBOff);
    EXPECT_FLOAT_EQ(out.maCamera[ANCamera::kFov].mfEndTime, 1.25f);
    EXPECT_FLOAT_EQ(out.maCamera[ANCamera::kFov].mfStartTime, 0.25f);
    EXPECT_FLOAT_EQ(out.maCamera[ANCamera::kChannel1].mfStart, 10.0f);

    const ANMorphKF& morph = reader.mMorphKeys[0];
    EXPECT_NEAR(morph.mfStart, 0.5f, kTol);
    EXPECT_NEAR(morph.mfEnd, -0.2f, kTol);
    EXPECT_NEAR(morph.mfEndTime, 0.25f + 5 * kStep, kTol);
    EXPECT_EQ(morph.muiFlags, ANMorphKF::kRead);
    // Morph 0 of the animation is morph 1 of the object: at its end weight
    // by 1 s, halfway at 0.5 s.
    EXPECT_NEAR(reader.mPose->mpMorphs[1], -0.2f, kTol);
    ANJobReadKF_OUT halfway = reader.Out(0.5f);
    ANJobsKF::JobUpdateBuf(halfway);
    EXPECT_NEAR(reader.mPose->mpMorphs[1], 0.5f + (-0.7f) * 0.25f / 0.5f, kTol);
}

TEST(ANJobsKFTest, APoseIsInterpolatedFromItsKeys)
{
    KFReader reader;
    ANBoneKF& key = reader.mKeys[0];
    key.muiFlags = ANBoneKF::kKeyed | ANBoneKF::kTranslationEnd | ANBoneKF::kRotationEnd;
    key.mTranslation = {{0, 0, 0}, {4, 8, -4}, 1.0f, 2.0f};
    // The end is the same rotation as 90 degrees about z, on the far side.
    const float h = std::sqrt(0.5f);
    key.mRotation = {{0, 0, 0, 1}, {0, 0, -h, -h}, 1.0f, 2.0f};
    ANBoneKF& flat = reader.mKeys[1];
    flat.muiFlags = ANBoneKF::kKeyed | ANBoneKF::kTranslationEnd;
    flat.mTranslation = {{1, 1, 1}, {3, 3, 3}, 1.0f, 1.0f};

    struct Case {
        float time;
        std::initializer_list<float> translation;
        float u;
    };
    const Case cases[] = {{1.0f, {0, 0, 0}, 0.0f},
                          {1.25f, {1, 2, -1}, 0.25f},
                          {1.5f, {2, 4, -2}, 0.5f},
                          {2.0f, {4, 8, -4}, 1.0f},
                          {0.5f, {4, 8, -4}, 1.0f}};
    for (const Case& c : cases) {
        ANJobReadKF_OUT out = reader.Out(c.time);
        ANJobsKF::JobUpdateBuf(out);
        const CMTransforms& pose = reader.mPose->mpTransforms[0];
        ExpectNear3(pose.mafTranslation, c.translation);
        // Shorter arc: toward (0, 0, h, h), the end's other sign, then normalised.
        const float z = c.u * h;
        const float w = 1.0f - c.u + c.u * h;
        const float n = std::sqrt(z * z + w * w);
        const float sign = c.u >= 1.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(pose.mafRotation[2], sign * z / n, 1e-5f) << c.time;
        EXPECT_NEAR(pose.mafRotation[3], sign * w / n, 1e-5f) << c.time;
        // A segment that ends where it starts gives its end key.
        ExpectNear3(reader.mPose->mpTransforms[1].mafTranslation, {3, 3, 3});
    }
    ANJobReadKF_OUT out = reader.Out(1.5f);
    ANJobsKF::JobUpdateBuf(out);
    EXPECT_EQ(reader.mPose->muiFirstChanged, 0u);
    EXPECT_EQ(reader.mPose->muiLastChanged, 1u);
    EXPECT_TRUE(reader.mPose->IsChanged(1));
    EXPECT_FALSE(reader.mPose->IsChanged(2));
}

TEST(ANJobsKFTest, AMorphTargetPastTheBufferIsPassedOver)
{
    KFReader reader;
    reader.mMorphMap[0] = 7;
    reader.mMorphKeys[0] = {0.4f, 0.4f, 0.0f, 1.0f, 0};
    ANJobReadKF_OUT out = reader.Out(0.5f);
    ANJobsKF::JobUpdateBuf(out);
    // Morph 1 of the animation (no keys yet, weight 0) is morph 0 of the object.
    EXPECT_FLOAT_EQ(reader.mPose->mpMorphs[0], 0.0f);
    EXPECT_FLOAT_EQ(reader.mPose->mpMorphs[1], ANAnimBuffer::kNoMorph);
}

TEST(ANJobsKFTest, InterpolateGivesTheEndForEmptyOrFinishedSegments)
{
    EXPECT_FLOAT_EQ(ANJobsKF::Interpolate(0.5f, 0.0f, 1.0f, 2.0f, 4.0f), 3.0f);
    EXPECT_FLOAT_EQ(ANJobsKF::Interpolate(1.0f, 0.0f, 1.0f, 2.0f, 4.0f), 4.0f);
    EXPECT_FLOAT_EQ(ANJobsKF::Interpolate(0.5f, 1.0f, 1.0f, 2.0f, 4.0f), 4.0f);
    EXPECT_FLOAT_EQ(ANJobsKF::LinearInterpolation(1.5f, 1.0f, 2.0f), 0.25f);
}

// Every prefix of a stream with each kind of block: the reader never reads
// past the bytes it was given and never reports more than it had.
TEST(ANJobsKFTest, StreamsCutAnywhereAreReadWithinTheirBytes)
{
    KFStreamWriter w;
    w.Frame(0.0f, 3, 0x01 | 0x02, 1);
    w.F32x({0, 0, 0, 1, 0, 0, 0, 1, 1});
    w.U32(0x001 | 0x400 | 0x800).U32(0x3).F32x({1, 2, 3}).F32x({4, 5, 6});
    // Scaling, translation, rotation: the order the parts are stored in.
    w.Bone0(0, 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x200 | 0x400).F32x({1, 1, 1}).F32x({2, 2, 2});
    w.F32x({1, 2, 3}).F32x({4, 5, 6}).U8(2).S16x({0, 0, 0, 32767}).S16x({0, 0, 0, 32767});
    w.U8(0x3 | 0x04 | 0x40).U8(1).S8(1).S8(2).S8(3);
    w.U8(0x2 | 0x04 | 0x08).U8(2).S16x({1, 2, 3, 4}).S16x({5, 6, 7, 8});
    w.Align(4).Morph(0, 2, 10, 20);
    w.Frame(0.1f, 1).Bone0(1, 0x1 | 0x8).S16x({1, 2, 3});
    const std::vector<uint8_t>& whole = w.Bytes();
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        KFReader reader;
        const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const int32_t consumed = reader.Read(prefix, 10.0f);
        EXPECT_GE(consumed, 0) << cut;
        EXPECT_LE(consumed, static_cast<int32_t>(cut)) << cut;
    }
    KFReader full;
    EXPECT_EQ(full.Read(whole, 10.0f), static_cast<int32_t>(whole.size()));
    ExpectNear3(full.mKeys[1].mTranslation.mafStart, {1 / 3276.7f, 2 / 3276.7f, 3 / 3276.7f});
    ExpectNear3(full.mKeys[0].mTranslation.mafEnd, {4, 5, 6});
}

} // namespace

} // namespace ANJobsKFTest_cpp
