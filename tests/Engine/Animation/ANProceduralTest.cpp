// The procedural framework: creation and refusals through the cue, the
// phase a kind is evaluated in, the phase lists, targets and the aim's
// reaction-speed limiter.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralBoneTrack.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralIK.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "ANProcFixture.h"

namespace ANProceduralTest_cpp {

namespace {

// Follows procedurals from the record that starts them to the pose they change. Records are played
// through a cue, which either creates a procedural in its slot or refuses and keeps what it had;
// flags and kind then decide whether it is evaluated in the tree pass or hangs on the handler's
// pre- or post-physics list until stopped. A pre-physics procedural also needs the tree pass
// first, since that supplies the weight it blends with. The remaining tests call the target, angle
// and record-layout helpers directly, with no cue involved.
constexpr float kPi = 3.14159265f;

class ANProceduralTest : public ANProcFixture {
protected:
    void SetUp() override
    {
        ANProcFixture::SetUp();
        // The tests below play on Cue(0) and Cue(1), so the tree is built with two.
        BuildOwnTree(2);
    }

    // Lets the tree pass reach the procedural with that weight.
    static void Reach(ANProcedural& procedural, ANAnimationHandler& handler, float weight)
    {
        // The pose is a throwaway that dies on return. What the callers want is the weight the
        // procedural remembers for its next UpdatePrePhysic.
        TestPose pose{kProcBones, 0};
        ANUpdateNode node;
        node.mfWeight = weight;
        node.mfTimeStep = 0.1f;
        node.mpBuffer = pose.Get();
        procedural.Update(handler, node);
    }
};

// One bad record is enough to refuse the whole set, and refusal has no side effects: the slot
// still holds the earlier motion and neither physics list gains an entry.
TEST_F(ANProceduralTest, ARefusedRecordCreatesNothingAndTheCueKeepsItsAnimation)
{
    // An ordinary motion is started first, so there is a slot that a refused record could wrongly
    // replace.
    RZAnimationCue* motion = LoadMotion(0x31, {{0, 0.0f, 1.0f}}, 1.0f, {{0x201, 0}});
    PlayOn(0, Request(motion));
    ANAnimSlot* playing = Cue(0)->mpSlot;
    ASSERT_NE(playing, nullptr);

    struct Case {
        const char* name;
        std::vector<AnimCueProcBoneTrack> records;
    };
    AnimCueProcBoneTrack shortRecord = Track(1, At(0, 0, 1));
    // Only the size stated in the header is lowered; the rest of the record is valid, so the
    // refusal can come from nothing but that size.
    shortRecord.mHeader.muiSize = 92;
    const Case cases[] = {
        {"second record names no bone", {Track(1, At(0, 0, 1)), Track(kProcBones, At(0, 0, 1))}},
        {"object-less target at its origin", {Track(1, ProceduralTarget())}},
        {"five records", std::vector<AnimCueProcBoneTrack>(5, Track(1, At(0, 0, 1)))},
        {"record shorter than its kind", {shortRecord}},
    };
    // The first case pairs a valid record with one whose bone index is one past the last bone. The
    // five records are each valid alone and are refused for their number.
    for (const Case& c : cases) {
        EXPECT_EQ(PlayProc(0, c.records), nullptr) << c.name;
        EXPECT_EQ(Cue(0)->mpSlot, playing) << c.name;
    }
    AnimCueProcParams noKind(ANRecordTag::kProcTransitionNone, 56);
    EXPECT_EQ(PlayProc(0, std::vector<AnimCueProcParams>{noKind}), nullptr);
    EXPECT_EQ(Cue(0)->mpSlot, playing);
    EXPECT_EQ(mHandler.mpPrePhysicList, nullptr);
    EXPECT_EQ(mHandler.mpPostPhysicList, nullptr);
}

// Without flags a bone track belongs to the tree pass and is on neither list. With both flags set
// only the post-physics list gets it, and banking goes there even with flags 0.
TEST_F(ANProceduralTest, PlayFlagsAndKindChooseThePhase)
{
    struct Case {
        const char* name;
        uint32_t tag;
        uint32_t flags;
        bool pre;
        bool post;
    };
    const Case cases[] = {
        {"bone track in the tree", ANRecordTag::kProcBoneTrack, 0, false, false},
        {"bone track after physics", ANRecordTag::kProcBoneTrack, ANProcedural::kFlagPostPhysic, false, true},
        {"bone track before physics", ANRecordTag::kProcBoneTrack, ANProcedural::kFlagPrePhysic, true, false},
        {"after physics wins", ANRecordTag::kProcBoneTrack,
         ANProcedural::kFlagPostPhysic | ANProcedural::kFlagPrePhysic, false, true},
        {"banking always after physics", ANRecordTag::kProcBanking, 0, false, true},
    };
    for (const Case& c : cases) {
        ANAnimSlot* slot = nullptr;
        if (c.tag == ANRecordTag::kProcBanking) {
            AnimCueProcBanking banking;
            banking.muiLeanBone = 1;
            banking.muiFlags = c.flags;
            slot = PlayProc(0, std::vector<AnimCueProcBanking>{banking});
        } else {
            AnimCueProcBoneTrack track = Track(1, At(0, 0, 1));
            track.muiFlags = c.flags;
            slot = PlayProc(0, std::vector<AnimCueProcBoneTrack>{track});
        }
        ASSERT_NE(slot, nullptr) << c.name;
        // Each case starts with empty lists, so being the head of a list is the same as being on
        // it.
        EXPECT_EQ(mHandler.mpPrePhysicList == slot, c.pre) << c.name;
        EXPECT_EQ(mHandler.mpPostPhysicList == slot, c.post) << c.name;
        // A procedural has no natural end; it runs until its cue is stopped or given something
        // else.
        EXPECT_FLOAT_EQ(slot->GetDuration(), FLT_MAX) << c.name;
        // Stopping must empty both lists, which also gives the next case its clean start.
        Cue(0)->Stop(mHandler, true);
        EXPECT_EQ(mHandler.mpPrePhysicList, nullptr) << c.name;
        EXPECT_EQ(mHandler.mpPostPhysicList, nullptr) << c.name;
    }
}

TEST_F(ANProceduralTest, StoppingOneOfTwoKeepsTheOtherListed)
{
    // The animated object is on the game-object manager's list of objects
    // animated after physics while its handler has such a procedural.
    static const bool pools = (GO3dObj::StaticInit(), true);
    (void)pools;
    // Has to be in place before the first banking record is played, because starting a
    // post-physics procedural puts the handler's object on this manager's list.
    auto objects = std::make_unique<GOGameObjMgr>();
    gpGameObjMgrPtr = objects.get();
    auto object = std::make_unique<GO3dObj>(0);
    mHandler.SetObject(object.get());

    AnimCueProcBanking banking;
    banking.muiLeanBone = 1;
    ANAnimSlot* first = PlayProc(0, std::vector<AnimCueProcBanking>{banking});
    ANAnimSlot* second = PlayProc(1, std::vector<AnimCueProcBanking>{banking});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // New procedurals are put at the front, so the list reads second, then first.
    EXPECT_EQ(mHandler.mpPostPhysicList, second);
    EXPECT_EQ(static_cast<ANProcedural*>(second)->GetNextPostPhysic(), first);

    // Removes the head while another entry remains: the list must move on to first, and the object
    // must stay registered.
    Cue(1)->Stop(mHandler, true);
    EXPECT_EQ(mHandler.mpPostPhysicList, first);
    EXPECT_EQ(static_cast<ANProcedural*>(first)->GetNextPostPhysic(), nullptr);
    // The removal doubles as a query, answering true only if the object was listed. It really
    // takes the object off, so the next line puts it back for the last Stop to remove.
    EXPECT_TRUE(objects->RemovePostPhysicAnim(object.get())) << "still listed with one procedural left";
    objects->AddPostPhysicAnim(object.get());
    Cue(0)->Stop(mHandler, true);
    EXPECT_EQ(mHandler.mpPostPhysicList, nullptr);
    EXPECT_FALSE(objects->RemovePostPhysicAnim(object.get())) << "the last one stopped takes the object off";

    // Teardown order matters: the handler lets go of the object before it is destroyed, and the
    // global pointer is cleared before the manager goes out of scope.
    mHandler.SetObject(nullptr);
    object.reset();
    gpGameObjMgrPtr = nullptr;
}

// The weight comes from the tree pass. No pass yet, or weight 0, leaves the pose alone, weight 1
// replaces it, and a weight between blends.
TEST_F(ANProceduralTest, ThePrePhysicsBlendDependsOnTheTreeWeight)
{
    AnimCueProcBoneTrack track = Track(1, At(1, 0, 5));
    track.muiFlags = ANProcedural::kFlagPrePhysic | ANProcedural::kFlagPrePhysicBlend;
    auto* procedural = static_cast<ANProcedural*>(PlayProc(0, std::vector<AnimCueProcBoneTrack>{track}));
    ASSERT_NE(procedural, nullptr);
    // Pre-physics evaluation changes the top tree's own buffer, so that buffer is inspected rather
    // than mOut.
    ANAnimBuffer& tree = *mHandler.GetTopTree().GetBuffer(mHandler);
    // Kept both to prove that nothing was written and to restore the pose before the half-weight
    // step.
    const CMTransforms rest = tree.mpTransforms[1];

    // Not reached this frame yet, then reached with weight 0: nothing.
    EXPECT_EQ(procedural->UpdatePrePhysic(mHandler, 0.1f), 0);
    Reach(*procedural, mHandler, 0.0f);
    EXPECT_EQ(procedural->UpdatePrePhysic(mHandler, 0.1f), 0);
    EXPECT_EQ(procedural->UpdatePostPhysic(mHandler, 0.1f), 0);
    // A byte comparison, so even a rewrite with nearly equal values would be noticed.
    EXPECT_EQ(std::memcmp(&tree.mpTransforms[1], &rest, sizeof rest), 0);

    // Full weight replaces: bone 1's x axis now points at the target.
    Reach(*procedural, mHandler, 1.0f);
    EXPECT_EQ(procedural->UpdatePrePhysic(mHandler, 0.1f), 1);
    // Row 0 of the world matrix is the bone's x axis. The bone is at (1, 0, 0) and the target at
    // (1, 0, 5), so the axis should be (0, 0, 1).
    ANProcTargetInfo info(1, &tree);
    BUVector3 x = info.GetBoneMatWS(mHandler).GetRow(0);
    EXPECT_NEAR(x.Dot(BUVector3(0, 0, 1)), 1.0f, 1e-4f);

    // Half weight blends halfway between the rest pose and the aim.
    std::memcpy(&tree.mpTransforms[1], &rest, sizeof rest);
    // Depends on the rest pose having been restored just above; starting from the aimed pose, a
    // blend toward the same aim would show no halfway turn.
    Reach(*procedural, mHandler, 0.5f);
    EXPECT_EQ(procedural->UpdatePrePhysic(mHandler, 0.1f), 1);
    ANProcTargetInfo half(1, &tree);
    x = half.GetBoneMatWS(mHandler).GetRow(0);
    // The full aim turns the x axis by 90 degrees from rest, so half the weight gives 45 degrees,
    // or pi / 4.
    EXPECT_NEAR(std::acos(x.Dot(BUVector3(1, 0, 0))), kPi / 4.0f, 1e-3f);
}

// With no phase flag the tree pass itself does the work: it writes the bone into the node's buffer
// and reports the outcome in both the return value and muiJob.
TEST_F(ANProceduralTest, TheTreePassWritesTheNodeOnlyWithoutAPhase)
{
    AnimCueProcBoneTrack track = Track(1, At(1, 0, 5));
    ASSERT_NE(PlayProc(0, std::vector<AnimCueProcBoneTrack>{track}), nullptr);
    auto* procedural = static_cast<ANProcedural*>(Cue(0)->mpSlot);
    ANUpdateNode node;
    node.mfWeight = 1.0f;
    node.mfTimeStep = 0.1f;
    // Set to a different job beforehand, so the value expected after Update can only come from
    // Update.
    node.muiJob = ANUpdateNode::kJobNewCue;
    node.mpBuffer = mOut.Get();
    EXPECT_EQ(procedural->Update(mHandler, node), 1);
    EXPECT_EQ(node.muiJob, ANUpdateNode::kJobCue | ANUpdateNode::kJobStateRun);
    EXPECT_TRUE(mOut->IsPresent(1));

    // A target on the bone writes nothing.
    track.mTarget = At(1, 0, 0);
    ASSERT_NE(PlayProc(0, std::vector<AnimCueProcBoneTrack>{track}), nullptr);
    // Playing again put a new procedural in the slot, so the pointer has to be fetched anew. The
    // node is reused and still carries the job of the first update.
    procedural = static_cast<ANProcedural*>(Cue(0)->mpSlot);
    EXPECT_EQ(procedural->Update(mHandler, node), 0);
    EXPECT_EQ(node.muiJob, ANUpdateNode::kJobCue | ANUpdateNode::kJobStateNew);
}

// Being valid and being resolvable are separate answers. The caller's-matrix mode passes
// validation, yet gives no position here because the loop hands over no matrix.
TEST_F(ANProceduralTest, TargetValidationAndWorldPositionWithoutAnObject)
{
    struct Case {
        const char* name;
        GameObjHandle object;
        uint8_t mode;
        bool valid;
        bool resolves;
    };
    const Case cases[] = {
        {"no object, origin", kNoGameObjHandle, ProceduralTarget::kModeOrigin, false, false},
        {"no object, local offset", kNoGameObjHandle, ProceduralTarget::kModeLocalOffset, true, true},
        {"no object, world offset", kNoGameObjHandle, ProceduralTarget::kModeWorldOffset, true, true},
        {"no object, caller's matrix", kNoGameObjHandle, ProceduralTarget::kModeMatrix, true, false},
        {"last query result", GOGameObjMgrBC::kHandleQueryLast, ProceduralTarget::kModeWorldOffset, false, false},
    };
    for (const Case& c : cases) {
        ProceduralTarget target = At(1, 2, 3);
        // At() supplies the offset (1, 2, 3); object and mode are then overridden, so those two
        // alone decide the outcome.
        target.muiObject = c.object;
        target.mucMode = c.mode;
        EXPECT_EQ(ANProcTargetInfo::ValidateTarget(target), c.valid) << c.name;
        BUVector3 out(0, 0, 0);
        EXPECT_EQ(ANProcTargetInfo::ComputeTargetWorld(mHandler, target, out, nullptr), c.resolves) << c.name;
        if (c.resolves) {
            EXPECT_EQ(out, BUVector3(1, 2, 3)) << c.name;
        }
    }
    // The same mode with a matrix supplied: a shift of 10 along x turns (1, 2, 3) into (11, 2, 3).
    BUMatrix shift;
    shift.SetIdentity();
    shift.SetRow(3, BUVector3(10, 0, 0));
    ProceduralTarget target = At(1, 2, 3);
    target.mucMode = ProceduralTarget::kModeMatrix;
    BUVector3 out;
    EXPECT_TRUE(ANProcTargetInfo::ComputeTargetWorld(mHandler, target, out, &shift));
    EXPECT_EQ(out, BUVector3(11, 2, 3));
}

// Each step may move the remembered unit direction by at most speed times time step, measured
// along the straight chord. Here that is 1.0 * 0.1 = 0.1 of a chord of about 1.414 from x to z,
// reaching (0.929, 0, 0.071), which normalises to about (0.997, 0, 0.076).
TEST_F(ANProceduralTest, TheReactionSpeedLimitsTheAimToAChordPerStep)
{
    ANProcTargetInfo info(1, mOut.Get());
    ANProcTargetSaved saved;
    saved.mOrigin = BUVector3(0, 0, 0);
    saved.mDirection = BUVector3(1, 0, 0);
    info.SetTarget(BUVector3(0, 0, 5));
    ProceduralTarget target = At(0, 0, 5, 1.0f);
    info.AdjustTargetToReactionSpeed(target, 0.1f, saved);
    // The chord of 0.1 toward the target, normalised.
    BUVector3 expected = BUVector3(1, 0, 0) + (BUVector3(0, 0, 1) - BUVector3(1, 0, 0)) * (0.1f / std::sqrt(2.0f));
    expected *= 1.0f / expected.Length();
    EXPECT_NEAR(saved.mDirection.x, expected.x, 1e-5f);
    EXPECT_NEAR(saved.mDirection.z, expected.z, 1e-5f);
    // The limited direction goes to two places: saved, as the start of the next step, and info,
    // for the current aim.
    EXPECT_NEAR(info.mLook.z, expected.z, 1e-5f);

    // Within reach in one step, or without a limit: straight at the target.
    target.mfReactionSpeed = 100.0f;
    // The call before has turned info's look to the limited direction, so the target is set again.
    // The allowance is now 100 * 0.1 = 10, while two unit vectors are never more than 2 apart, so
    // the aim lands in one step.
    info.SetTarget(BUVector3(0, 0, 5));
    info.AdjustTargetToReactionSpeed(target, 0.1f, saved);
    EXPECT_NEAR(saved.mDirection.z, 1.0f, 1e-6f);
}

// The angle behaves as twice the arc cosine of the dot product with its sign kept. q and -q are
// the same rotation, yet the result is 2 pi rather than 0, so callers that want the short way
// round must match the signs first.
TEST_F(ANProceduralTest, AngleBetweenRotationsIsTwiceTheHalfAngleWithoutAbsoluteValue)
{
    const BUQuaternion q(0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f));
    // The loose tolerance is needed because the arc cosine is steep near 1: a dot product a single
    // float step below 1 already gives an angle of about 7e-4.
    EXPECT_NEAR(ANProcedural::GetAngle(q, q), 0.0f, 1e-3f);
    EXPECT_NEAR(ANProcedural::GetAngle(q, BUQuaternion(-q.x, -q.y, -q.z, -q.w)), 2.0f * kPi, 1e-3f);
    EXPECT_NEAR(ANProcedural::GetAngle(BUQuaternion(0, 0, 0, 1), q), 0.6f, 1e-4f);
}

// Measures the distance in bytes on a real object, so it also works for records that offsetof is
// not guaranteed to support. The field must belong to the very record passed in.
template <class Record, class Field>
size_t Offset(const Record& record, const Field& field)
{
    return static_cast<size_t>(reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&record));
}

// Pins the byte layout of the records, since they are exchanged as raw memory with a size in the
// header. Moving, adding or resizing a field ahead of a listed one breaks this test.
TEST(ANProcRecordsTest, FieldsSitWhereGameCodeWritesThem)
{
    const AnimCueProcBoneTrack track;
    const AnimCueProcMultiBoneTrack multi;
    const AnimCueProcBanking banking;
    const AnimCueProcUser user;
    const AnimCueProcIK ik;
    const std::pair<size_t, size_t> fields[] = {
        {Offset(track, track.miConstraintSet), 52}, {Offset(track, track.muiTrackBone), 56},
        {Offset(track, track.muiAimBone), 60},      {Offset(track, track.mTarget), 64},
        {Offset(multi, multi.muiChainLength), 60},  {Offset(multi, multi.mTarget), 64},
        {Offset(banking, banking.muiLeans), 60},    {Offset(banking, banking.mfMaxBank), 72},
        {Offset(user, user.muiMessageId), 56},      {Offset(ik, ik.muiEndBone), 56},
        {Offset(ik, ik.mTarget), 60},
    };
    for (const auto& [offset, expected] : fields)
        EXPECT_EQ(offset, expected);
    // A default-made record already states its own full size, so callers need to touch muiSize
    // only when they mean a different length.
    EXPECT_EQ(track.mHeader.muiSize, sizeof(AnimCueProcBoneTrack));
    EXPECT_EQ(ik.mHeader.muiSize, sizeof(AnimCueProcIK));
    EXPECT_EQ(banking.mHeader.muiSize, sizeof(AnimCueProcBanking));
}

} // namespace

} // namespace ANProceduralTest_cpp
