// The keyframe slot on loaded animations: the pose at a few times against
// hand-computed values, going back in time, replaying the same animation,
// events once per crossing, root motion, the animated sphere, sampling
// without a cue, and the camera channels' message.
#include <cmath>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUSphere.h"
#include "Engine/Animation/Jobs/ANJobMoveByAnim.h"
#include "Engine/Animation/Jobs/ANJobReadKF.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Animation/AnimType/ANAnimKFData.h"
#include "Engine/Animation/AnimType/ANCamera.h"
#include "Engine/Resources/RZAnimBuffer.h"
#include "ANKFSlotFixture.h"
#include "ANMessageRecorder.h"
#include "KFStreamWriter.h"

namespace ANAnimationKFTest_cpp {

namespace {

// Translations are stored as floats and meet this tolerance. Rotations pass through 16-bit
// integers, with steps of about 3e-5, so they are compared with 1e-4 instead.
constexpr float kTol = 1e-5f;
constexpr uint32_t kWalk = 0xA1;
constexpr float kPi = 3.14159265f;

// Bone 0 moves along x: 0 -> 1 over [0, 1] s, then on to 3 over [1, 2] s
// (its start carried over). Bone 2 turns 90 degrees about y over [0, 1] s.
std::vector<uint8_t> WalkStream()
{
    // Sine and cosine of 45 degrees, the half angle a quaternion needs for a turn of 90 degrees.
    const float h = std::sqrt(0.5f);
    KFStreamWriter w;
    w.Frame(0.0f, 2).Bone0(0, 0x1 | 0x2 | 0x4).F32x({0, 0, 0}).F32x({1, 0, 0}).U8(10);
    // Rotation components are scaled by 32767, so (0, 0, 0, 32767) is the identity. The three mask
    // bits again announce start, end and step count, this time for the rotation.
    w.Bone0(2, 0x200 | 0x400 | 0x800).S16x({0, 0, 0, 32767});
    w.S16x({0, static_cast<int16_t>(std::lround(h * 32767)), 0, static_cast<int16_t>(std::lround(h * 32767))}).U8(10);
    // The mask leaves out 0x1, so no start value is written and the key begins at the 1 where the
    // previous one ended. Bone 2 gets no key here and therefore stays at 90 degrees.
    w.Frame(1.0f, 1).Bone0(0, 0x2 | 0x4).F32x({3, 0, 0}).U8(10);
    w.Align(4).EndRecord(2.0f);
    return w.Bytes();
}

class ANAnimationKFTest : public ANKFSlotTest {};

TEST_F(ANAnimationKFTest, ThePoseAtAFewTimesIsTheHandComputedOne)
{
    RZHAnim* walk = LoadAnim(kWalk, WalkStream(), 2.0f);
    ASSERT_NE(walk, nullptr);
    ANAnimationKF slot;
    PlayOn(slot, walk);
    EXPECT_FLOAT_EQ(slot.GetDuration(), 2.0f);
    struct Case {
        float time;
        float x;
        float angle;
    };
    // The times rise because the stream is read forwards. At 1.5 s the second key is half done: x
    // = 1 + (3 - 1) * 0.5 = 2, with the rotation already finished.
    const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 45.0f}, {1.0f, 1.0f, 90.0f}, {1.5f, 2.0f, 90.0f},
                          {2.0f, 3.0f, 90.0f}};
    for (const Case& c : cases) {
        ASSERT_EQ(UpdateTo(slot, c.time), 1);
        EXPECT_NEAR(Bone(0).mafTranslation[0], c.x, kTol) << c.time;
        // Degrees to radians and halved in one step: angle * pi / 180 / 2. For a turn about y the
        // quaternion holds the sine of this in y and the cosine in w.
        const float half = c.angle * kPi / 360.0f;
        EXPECT_NEAR(Bone(2).mafRotation[1], std::sin(half), 1e-4f) << c.time;
        EXPECT_NEAR(Bone(2).mafRotation[3], std::cos(half), 1e-4f) << c.time;
        EXPECT_FALSE(mPose->IsChanged(1)) << "bone 1 has no keys";
    }
    // The end record leaves the bones on their final keys.
    ASSERT_EQ(UpdateTo(slot, 2.5f), 1);
    EXPECT_NEAR(Bone(0).mafTranslation[0], 3.0f, kTol);
}

// Bone 2 has rotation keys only: a plain animation leaves it at its rest
// translation (2, 0, 0) in every frame, an additive one adds no translation.
TEST_F(ANAnimationKFTest, ABoneKeyedWithRotationsOnlyKeepsItsRestTranslation)
{
    struct Case {
        uint32_t name;
        uint32_t flags;
        float x;
    };
    // The two variants use different names so that both can be loaded side by side from the same
    // stream.
    const Case cases[] = {{kWalk, 0, 2.0f}, {kWalk + 1, ANAnimationKF::kAnimAdditive, 0.0f}};
    for (const Case& c : cases) {
        RZHAnim* walk = LoadAnim(c.name, WalkStream(), 2.0f, {}, c.flags);
        ASSERT_NE(walk, nullptr);
        ANAnimationKF slot;
        PlayOn(slot, walk);
        // Covers the time during the rotation key, after it, and past the end record at 2 s, since
        // the rest translation must hold in each of these phases.
        for (const float time : {0.0f, 0.5f, 1.5f, 2.5f}) {
            ASSERT_EQ(UpdateTo(slot, time), 1);
            EXPECT_NEAR(Bone(2).mafTranslation[0], c.x, kTol) << c.flags << " at " << time;
            EXPECT_NEAR(Bone(2).mafTranslation[1], 0.0f, kTol);
            EXPECT_NEAR(Bone(2).mafTranslation[2], 0.0f, kTol);
        }
        // The slot is local to the loop pass while the handler belongs to the fixture, so it is
        // stopped before it is destroyed.
        slot.Stop(mHandler);
    }
}

// A position marked from cutscene reads the cutscene object's blocks only
// while the handler has that object and it neither blends out nor has
// finished; once it stops the position reads the animation's own chunks,
// and reads the cutscene again if the handler gets one playing.
TEST_F(ANAnimationKFTest, AStoppedCutsceneObjectHandsTheStreamBackToTheAnimationsChunks)
{
    RZHAnim* walk = LoadAnim(kWalk, WalkStream(), 2.0f);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->GetBuffers(), nullptr);
    // The address of the animation's own first chunk. Together with the null data and zero chunk
    // count of the empty cutscene, it shows which source a position reads from.
    const uint8_t* own = walk->GetBuffers()->mpData;
    // An object of no cutscene: its blocks are never in memory.
    ANCutSceneObject cutscene;
    cutscene.mucState = ANCutSceneObject::kStatePlaying;
    mHandler.mpCutSceneObject = &cutscene;
    ANAnimKFData position;
    // The last argument marks the position as read from the cutscene. The mark stays set
    // throughout; the source is chosen anew at each call from the state of the handler's cutscene
    // object.
    position.Init(mHandler, *walk, true);
    EXPECT_EQ(position.mucFromCutscene, 1);

    struct Case {
        const char* name;
        bool bound;
        uint8_t state;
        bool ownChunks;
    };
    // The order matters: the held case comes after the cases that fall back to the own chunks, so
    // it also proves that the same position returns to the cutscene.
    const Case cases[] = {
        {"playing", true, ANCutSceneObject::kStatePlaying, false},
        {"blending out", true, ANCutSceneObject::kStateBlendingOut, true},
        {"finished", true, ANCutSceneObject::kStateFinished, true},
        {"unbound from the handler", false, ANCutSceneObject::kStateFinished, true},
        {"held", true, ANCutSceneObject::kStateHeld, false},
    };
    for (const Case& c : cases) {
        cutscene.mucState = c.state;
        mHandler.mpCutSceneObject = c.bound ? &cutscene : nullptr;
        EXPECT_EQ(position.CurrentData(mHandler, *walk), c.ownChunks ? own : nullptr) << c.name;
        EXPECT_EQ(position.ChunkCount(mHandler, *walk), c.ownChunks ? walk->GetBufferCount() : 0u) << c.name;
    }
    // The handler outlives this local object, so the pointer is removed before the object goes out
    // of scope.
    mHandler.mpCutSceneObject = nullptr;
    cutscene.mucState = ANCutSceneObject::kStateFinished;
}

TEST_F(ANAnimationKFTest, GoingBackRestartsReadingAndReplayKeepsTheResource)
{
    RZHAnim* walk = LoadAnim(kWalk, WalkStream(), 2.0f);
    ASSERT_NE(walk, nullptr);
    ANAnimationKF slot;
    PlayOn(slot, walk);
    UpdateTo(slot, 1.5f);
    // Confirms that the stream really was read, otherwise the offset of 0 after going back would
    // prove nothing.
    EXPECT_GT(slot.GetReadPosition().muiOffset, 0u);

    // Keys carry values over from earlier ones, so a stream cannot be read backwards. Going from
    // 1.5 s back to 0.5 s puts the read position at the start, and the next update reads forwards
    // again.
    slot.SetKFTime(mHandler, mPose.Get(), 0.5f, 1.5f);
    EXPECT_EQ(slot.GetReadPosition().muiOffset, 0u);
    slot.mfTime = 0.0f;
    UpdateTo(slot, 0.5f);
    EXPECT_NEAR(Bone(0).mafTranslation[0], 0.5f, kTol);

    // Get adds a reference and returns the new count, so taking off 1 gives the count before the
    // call; the Release after it restores that count.
    const int32_t references = walk->Get() - 1;
    walk->Release();
    // Playing the animation the slot already holds must not take another reference, yet it has to
    // reset the read position, the bone keys and the time.
    PlayOn(slot, walk);
    EXPECT_EQ(slot.GetResource(), walk);
    EXPECT_EQ(walk->Get() - 1, references);
    walk->Release();
    EXPECT_EQ(slot.GetReadPosition().muiOffset, 0u);
    EXPECT_EQ(slot.GetBoneKeys().mpBones[0].muiFlags, 0u);
    EXPECT_EQ(slot.mfTime, 0.0f);
}

TEST_F(ANAnimationKFTest, EventsAreSentOncePerCrossing)
{
    ANMessageRecorder recorder(mHandler);
    recorder.Expect(ANJobsKF::kMsgAnimEvent, sizeof(AnimEvent_MsgData));
    // Each event gives its time, its id and its flags. They sit at the very start, at the end of a
    // tested step and inside one.
    RZHAnim* walk = LoadAnim(kWalk, WalkStream(), 2.0f, {{0.0f, 0xE0, 0}, {0.5f, 0xE5, 0}, {1.0f, 0xE1, 0}});
    ASSERT_NE(walk, nullptr);
    ANAnimationKF slot;
    PlayOn(slot, walk);
    // Clears the recorder, moves the slot to t and returns the ids sent by that one update, in
    // sending order.
    auto idsAfter = [&](float t) {
        recorder.mMessages.clear();
        UpdateTo(slot, t);
        std::vector<uint32_t> ids;
        for (const auto& m : recorder.Of(ANJobsKF::kMsgAnimEvent))
            ids.push_back(m.As<AnimEvent_MsgData>().muiId);
        return ids;
    };
    EXPECT_EQ(idsAfter(0.25f), std::vector<uint32_t>{0xE0}) << "time 0 is reached from 0";
    // The start of a step is left out and its end included. The event at 0.5 s therefore belongs
    // to the step from 0.25 to 0.5 and is not sent again by the step from 0.5 to 0.75. Time 0 is
    // the exception, as no earlier step could end there.
    EXPECT_EQ(idsAfter(0.5f), std::vector<uint32_t>{0xE5}) << "the end of the span counts";
    EXPECT_EQ(idsAfter(0.5f), std::vector<uint32_t>{}) << "no time step, no events";
    EXPECT_EQ(idsAfter(0.75f), std::vector<uint32_t>{});
    EXPECT_EQ(idsAfter(1.25f), std::vector<uint32_t>{0xE1});
    recorder.mMessages.clear();
    // From 1.25 back to 0.75 the event at 1.0 lies in between, but only forward steps send events.
    UpdateTo(slot, 0.75f);
    ASSERT_EQ(recorder.Of(ANJobsKF::kMsgAnimEvent).size(), 0u) << "going back is no crossing";
    slot.mfTime = 0.0f;
    UpdateTo(slot, 0.0f);
    // Called at once, so that the message can be const. at(0) throws if nothing was sent, where an
    // index would read past the end.
    const auto message = [&] {
        recorder.mMessages.clear();
        UpdateTo(slot, 0.1f);
        return recorder.Of(ANJobsKF::kMsgAnimEvent).at(0).As<AnimEvent_MsgData>();
    }();
    EXPECT_EQ(message.muiAnim, walk->GetHandle());
    // The message carries the time the update reached, 0.1, and not the event's own time of 0.
    EXPECT_FLOAT_EQ(message.mfTime, 0.1f);
}

TEST_F(ANAnimationKFTest, SkippingHoldsBackFlaggedEvents)
{
    ANMessageRecorder recorder(mHandler);
    RZHAnim* walk = LoadAnim(kWalk, WalkStream(), 2.0f, {{0.2f, 0xE0, ANJobsKF::kEventNotWhenSkipping}, {0.4f, 0xE1, 0}});
    ASSERT_NE(walk, nullptr);
    for (const bool skipping : {false, true}) {
        recorder.mMessages.clear();
        // Calls the job directly with a span of 0 to 1 s that holds both events. While skipping,
        // the event with kEventNotWhenSkipping is dropped and only the one at 0.4 s remains.
        ANJobsKF::JobSendMsg({0.0f, 1.0f, skipping, &mHandler, walk});
        EXPECT_EQ(recorder.Of(ANJobsKF::kMsgAnimEvent).size(), skipping ? 1u : 2u) << skipping;
    }
}

TEST_F(ANAnimationKFTest, RootMotionHandsTheBonesMotionToTheHandler)
{
    RZHAnim* walk = LoadAnim(kWalk, WalkStream(), 2.0f, {}, ANAnimationKF::kAnimRootMotion);
    ASSERT_NE(walk, nullptr);
    ANAnimationKF slot;
    PlayOn(slot, walk);
    ASSERT_NE(slot.GetRootMotion(), nullptr);
    EXPECT_EQ(slot.GetRootMotion()->muiBone, 0u);
    mHandler.MoveByAnimReset();
    UpdateTo(slot, 0.5f);
    EXPECT_NEAR(mHandler.GetMoveDisplacement().x, 0.5f, kTol);
    // The handler adds displacements up, so it is reset before each step to make the next check
    // see one update alone.
    mHandler.MoveByAnimReset();
    UpdateTo(slot, 0.5f);
    EXPECT_EQ(mHandler.muiFlags & ANAnimationHandler::kFlagMoveAdded, 0u) << "time did not advance";
    // From 0.5 s to 1.5 s the bone goes from x 0.5 to 2, a motion of 1.5, and the weight of 0.5
    // halves it to 0.75.
    UpdateTo(slot, 1.5f, 0.5f);
    EXPECT_NEAR(mHandler.GetMoveDisplacement().x, 0.5f * 1.5f, kTol) << "weighted by the move weight";

    // An animation without the flags keeps no record.
    RZHAnim* still = LoadAnim(kWalk + 1, WalkStream(), 2.0f);
    PlayOn(slot, still);
    EXPECT_EQ(slot.GetRootMotion(), nullptr);
}

TEST_F(ANAnimationKFTest, TheSphereKeyFollowsTimeAndTheSkeletonsFirstBone)
{
    KFStreamWriter w;
    // A frame at 0.5 s without bones, holding one sphere key: centre and radius at the start (0,
    // 0, 0, 1), the same at the end (4, 0, 0, 3), and the end time 1.5.
    w.Frame(0.5f, 0, 0x01).F32x({0, 0, 0, 1, 4, 0, 0, 3, 1.5f});
    w.EndRecord(2.0f);
    RZHAnim* anim = LoadAnim(kWalk, w.Bytes(), 2.0f);
    ASSERT_NE(anim, nullptr);
    ANAnimationKF slot;
    PlayOn(slot, anim);
    BUSphere sphere;
    // The slot is still at time 0, before the frame at 0.5 s, so there is nothing to report and
    // the return value is 0.
    EXPECT_EQ(slot.UpdateBSphere(mHandler, sphere), 0) << "no sphere key yet";
    struct Case {
        float time;
        float x;
        float radius;
    };
    // The skeleton's first bone rests at the origin.
    for (const Case c : {Case{1.0f, 2.0f, 2.0f}, Case{1.5f, 4.0f, 3.0f}, Case{1.75f, 4.0f, 3.0f}}) {
        // At 1.0 s the key is (1 - 0.5) / (1.5 - 0.5) = 0.5 done, which gives x 2 and radius 2.
        // After 1.5 s the end values are held.
        UpdateTo(slot, c.time);
        ASSERT_EQ(slot.UpdateBSphere(mHandler, sphere), 1);
        EXPECT_NEAR(sphere.mCenter.x, c.x, kTol) << c.time;
        EXPECT_NEAR(sphere.mRadius, c.radius, kTol) << c.time;
    }
}

TEST_F(ANAnimationKFTest, FillBufferSamplesWithoutACueAndRefusesBadHandles)
{
    // Sampling without a slot takes its key arrays from the thread's work buffer, so the test
    // provides one and checks that its fill level is unchanged afterwards.
    WorkBufferScope work(64 * 1024);
    RZHAnim* walk = LoadAnim(kWalk, WalkStream(), 2.0f);
    ASSERT_NE(walk, nullptr);
    AnimCueParams params;
    // For this call the cue field holds the handle of the animation itself.
    params.muiCue = walk->GetHandle();
    params.mfStartTime = 1.5f;
    const unsigned int used = WorkBufferScope::Work().GetUsed();
    EXPECT_EQ(ANAnimationKF::FillBuffer(mHandler, mPose.Get(), params), 1);
    EXPECT_NEAR(Bone(0).mafTranslation[0], 2.0f, kTol);
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), used) << "key arrays given back";
    // Beyond the 2 s duration, so the last pose with x 3 is expected and the call still succeeds.
    params.mfStartTime = 9.0f;
    EXPECT_EQ(ANAnimationKF::FillBuffer(mHandler, mPose.Get(), params), 1);
    EXPECT_NEAR(Bone(0).mafTranslation[0], 3.0f, kTol) << "clamped to the duration";
    // No handle, a handle nothing was loaded under, and one next to a valid handle: each must be
    // refused with 0.
    for (ResourceHandle bad : {kNoResourceHandle, 0x60000001u, walk->GetHandle() + 1}) {
        params.muiCue = bad;
        EXPECT_EQ(ANAnimationKF::FillBuffer(mHandler, mPose.Get(), params), 0) << bad;
    }
}

// Camera channels as one read job leaves them.
class ANCameraTest : public ::testing::Test {
protected:
    ANCameraTest() : mRecorder(mHandler)
    {
        mRecorder.Expect(ANCamera::kMsgCameraAnimUpdate, sizeof(CameraAnimUpdate_MsgData));
    }

    // Builds the result of one read job by hand, passes it to the camera and returns the message
    // sent. The flags tell the camera which channels the job read; keys may be null when none are
    // needed.
    CameraAnimUpdate_MsgData Run(float time, uint32_t flags, const ANCameraKFParams* keys = nullptr)
    {
        ANJobReadKF_OUT out;
        out.mfTime = time;
        out.muiFlags = flags;
        out.mpHandler = &mHandler;
        for (unsigned int i = 0; keys != nullptr && i < ANCamera::kChannelCount; ++i)
            out.maCamera[i] = keys[i];
        mRecorder.mMessages.clear();
        mCamera.JobReadKFTerminate(nullptr, out);
        const auto sent = mRecorder.Of(ANCamera::kMsgCameraAnimUpdate);
        // Without a message this returns marker values that no real message in these tests has, so
        // a caller can tell silence from a message full of zeros.
        return sent.empty() ? CameraAnimUpdate_MsgData{0xDEAD, -1.0f, {}, 9, 9} : sent[0].As<CameraAnimUpdate_MsgData>();
    }

    // Declared before the recorder, because members are constructed in this order and the recorder
    // takes the handler in its constructor.
    ANAnimationHandler mHandler;
    ANMessageRecorder mRecorder;
    ANCamera mCamera;
};

TEST_F(ANCameraTest, FieldOfViewIsConvertedAndZeroWithoutKeys)
{
    EXPECT_EQ(Run(0.0f, 0).muiFlags, 0xDEADu) << "nothing read, nothing active: no message";
    ANCameraKFParams keys[ANCamera::kChannelCount];
    // The key runs from value 2 to 4 over the times 0 to 1, so 0.5 s gives 3 and 0.25 s gives 2.5.
    keys[ANCamera::kChannel1] = {2.0f, 4.0f, 0.0f, 1.0f};
    CameraAnimUpdate_MsgData message = Run(0.5f, ANCamera::JobFlag(ANCamera::kChannel1), keys);
    EXPECT_FLOAT_EQ(message.mfFov, 0.0f);
    EXPECT_FLOAT_EQ(message.mafChannels[0], 3.0f);
    EXPECT_EQ(message.muiFlags, ANCamera::ActiveFlag(ANCamera::kChannel1));

    // A constant angle of pi / 2: the tangent of its half is 1, and the message carries 2 *
    // atan(0.75), about 1.287 rad, not the stored angle.
    keys[ANCamera::kFov] = {kPi / 2.0f, kPi / 2.0f, 0.0f, 1.0f};
    // Only the field of view is flagged as read this time. Channel 1 keeps its earlier key and is
    // still evaluated at the new time.
    message = Run(0.25f, ANCamera::JobFlag(ANCamera::kFov), keys);
    EXPECT_NEAR(message.mfFov, 2.0f * std::atan(0.75f), 1e-6f);
    EXPECT_FLOAT_EQ(message.mafChannels[0], 2.5f) << "active channels are sent every job";
}

TEST_F(ANCameraTest, EachSwitchChangeRaisesItsFlag)
{
    // Switch B is told to be off, which it already was, so only the flag of switch A is raised.
    EXPECT_EQ(Run(0.0f, ANJobReadKF_OUT::kSwitchAOn | ANJobReadKF_OUT::kSwitchBOff).mucSwitchA, 1);
    EXPECT_EQ(mCamera.muiFlags, ANCamera::kSwitchAChanged);
    // The camera keeps a raised flag, so it is cleared here to make the second change visible by
    // itself.
    mCamera.muiFlags = 0;
    const CameraAnimUpdate_MsgData cleared = Run(0.1f, ANJobReadKF_OUT::kSwitchAOff | ANJobReadKF_OUT::kSwitchBOff);
    EXPECT_EQ(cleared.mucSwitchA, 0);
    EXPECT_EQ(cleared.muiFlags, ANCamera::kSwitchAChanged) << "set then cleared: raised both times";
}

TEST(ANRootMotionTest, WeightingAndTheHemisphereFlip)
{
    TestPose pose(2, 0);
    // A turn of 0.5 rad about y, written with its half angle 0.25.
    pose.Set(0, Transform(0.0f, {0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)}));
    ANJobMoveByAnim job{};
    job.mbRotation = true;
    job.mRecord.Reset();
    job.mRecord.muiBone = 0;
    // With weight 0 nothing moves and the rotation delta is the identity. The record must still
    // take over the bone's pose, or the next step would include motion that was weighted away.
    job.mfWeight = 0.0f;
    ANJobsKF::JobMoveByAnim(job, pose.Get());
    EXPECT_EQ(job.mDisplacement, BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(job.mDeltaRotation.w, 1.0f);
    EXPECT_FLOAT_EQ(job.mDeltaRotation.y, 0.0f);
    EXPECT_FLOAT_EQ(job.mRecord.mPrevious.x, 0.0f);
    EXPECT_FLOAT_EQ(job.mRecord.mPreviousRotation.y, std::sin(0.25f)) << "the record moves on";

    // A delta just past -0.0001 in w turns to the positive hemisphere.
    job.mRecord.mPreviousRotation = BUQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    // With an identity as the previous rotation, the delta equals this pose. A quaternion and its
    // negative describe the same turn, so the small negative w is made positive by negating all
    // components, which is why y ends up below 0.
    pose.Set(0, Transform(0.0f, {0.0f, std::sqrt(1.0f - 0.0002f * 0.0002f), 0.0f, -0.0002f}));
    job.mfWeight = 1.0f;
    ANJobsKF::JobMoveByAnim(job, pose.Get());
    EXPECT_GT(job.mDeltaRotation.w, 0.0f);
    EXPECT_LT(job.mDeltaRotation.y, 0.0f);
}

TEST(ANRootMotionTest, DisplacementIsTakenInThePreviousFrame)
{
    TestPose pose(1, 0);
    // Previously turned 90 degrees about y; the bone moved +x in the object.
    const float h = std::sqrt(0.5f);
    pose.Set(0, Transform(1.0f, {0.0f, h, 0.0f, h}));
    // Only x is left in the translation, so the displacement has length 1 and a single direction.
    pose->mpTransforms[0].mafTranslation[1] = 0.0f;
    pose->mpTransforms[0].mafTranslation[2] = 0.0f;
    ANJobMoveByAnim job{};
    job.mRecord.Reset();
    job.mRecord.muiBone = 0;
    // The record still has its previous position at the origin after Reset; only the previous
    // rotation is changed, to 90 degrees about y.
    job.mRecord.mPreviousRotation = BUQuaternion(0.0f, h, 0.0f, h);
    job.mfWeight = 1.0f;
    ANJobsKF::JobMoveByAnim(job, pose.Get());
    EXPECT_NEAR(job.mDisplacement.x, 0.0f, 1e-5f);
    // Seen from the turned frame, the step along x lies entirely along z. Only its length is
    // checked, not its sign.
    EXPECT_NEAR(std::fabs(job.mDisplacement.z), 1.0f, 1e-5f);
}

TEST(ANAngularVelocityTest, SmallAnglesGiveZeroAndAQuarterTurnGivesItsRate)
{
    EXPECT_EQ(ANAnimationKF::MoveByAnimGetAngularVelocity(BUQuaternion(0.0f, 0.0f, 0.0f, 1.0f), 0.5f),
              BUVector3(0.0f, 0.0f, 0.0f));
    // The angle is about 2e-6 rad. Divided by 1e-4 s it would still give 0.02 rad/s, so the zero
    // comes from the small angle and not from a small rate.
    EXPECT_EQ(ANAnimationKF::MoveByAnimGetAngularVelocity(BUQuaternion(0.0f, 1e-6f, 0.0f, 1.0f), 1e-4f),
              BUVector3(0.0f, 0.0f, 0.0f));
    const float h = std::sqrt(0.5f);
    // A quarter turn is pi / 2 rad; over 0.5 s that makes pi rad/s about y.
    const BUVector3 w = ANAnimationKF::MoveByAnimGetAngularVelocity(BUQuaternion(0.0f, h, 0.0f, h), 0.5f);
    EXPECT_NEAR(w.x, 0.0f, 1e-5f);
    EXPECT_NEAR(w.y, kPi, 1e-4f);
    EXPECT_NEAR(w.z, 0.0f, 1e-5f);
}

} // namespace

} // namespace ANAnimationKFTest_cpp
