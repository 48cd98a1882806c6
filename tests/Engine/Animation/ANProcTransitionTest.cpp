// Procedural transitions: a frozen pose less a list of bones, the object
// re-placed with every bone kept where it stands in the world (or on the
// world matrix given), the automatic choice of the nearest first pose on
// the ground frame, the additive difference fading out (through a curve
// when one is given), the records that
// are refused, a procedural source leaving its phase list when a transition
// takes it over, and a bone-placement record made during the update played
// with a copy of its array after it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTransitionRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransition.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransitionAdd.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransitionBone.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Resources/RZCurve.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "ANPlacedObjectChecks.h"
#include "ANSlotTreeFixture.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace ANProcTransitionTest_cpp {

namespace {

// An orientation from its axes, one per row.
BUMatrix3 Rows(const BUVector3& x, const BUVector3& y, const BUVector3& z)
{
    BUMatrix3 m;
    // Row i says where local axis i points in the parent space, the layout BUMatrix rows also have
    // in this fixture.
    const BUVector3* axes[3] = {&x, &y, &z};
    for (int row = 0; row < 3; ++row) {
        m.m[row][0] = axes[row]->x;
        m.m[row][1] = axes[row]->y;
        m.m[row][2] = axes[row]->z;
    }
    return m;
}

BUMatrix3 Identity3()
{
    BUMatrix3 m;
    m.SetIdentity();
    return m;
}

constexpr uint32_t kFrom = 0xD0;
constexpr uint32_t kTo = 0xD1;
constexpr uint32_t kFarPose = 0xD2;
constexpr uint32_t kNearPose = 0xD3;
constexpr uint32_t kTwin = 0xD4;
constexpr uint32_t kCandidates = 0xDC1;
constexpr uint32_t kTwins = 0xDC2;
constexpr float kTolerance = 1e-4f;
// Long enough that a frame of no time shows the source alone.
constexpr float kLongBlend = 100.0f;

// Cue 0 plays mpFrom on an object that is turned and off the origin, so that mixing up object and
// world space shows in the numbers. Tests play a transition record over it and look at the slot,
// its source and the bones' world positions.
class ANProcTransitionTest : public ANSlotTreeFixture {
protected:
    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        mpFrom = LoadMotion(kFrom, {{0, 4.0f, 4.0f}, {1, 2.0f, 2.0f}}, 2.0f);
        // Both motions hold their pose: first and last key are equal. mpTo keys bone 0 alone, at
        // -4 against 4 in mpFrom, and has no bone 1, which the additive tests depend on.
        mpTo = LoadMotion(kTo, {{0, -4.0f, -4.0f}}, 2.0f);
        // Candidates for the automatic transition: bone 1 far from or as it
        // stands (two units from bone 0), and a twin of the far one.
        LoadAnim(kFarPose, Keys({{0, 0.0f, 0.0f}, {1, 10.0f, 10.0f}}, 2.0f), 2.0f);
        LoadAnim(kNearPose, Keys({{0, 0.0f, 0.0f}, {1, 2.0f, 2.0f}}, 2.0f), 2.0f);
        LoadAnim(kTwin, Keys({{0, 0.0f, 0.0f}, {1, 10.0f, 10.0f}}, 2.0f), 2.0f);
        // The far pose is listed first, so choosing the near one cannot come from taking the first
        // entry.
        mpCandidates = ANKFSlotTest::LoadCue(kCandidates, {{kFarPose, RZAnimationCue::kKindSkeletal, 1.0f, 0},
                                                           {kNearPose, RZAnimationCue::kKindSkeletal, 1.0f, 0}});
        mpTwins = ANKFSlotTest::LoadCue(kTwins, {{kFarPose, RZAnimationCue::kKindSkeletal, 1.0f, 0},
                                                 {kTwin, RZAnimationCue::kKindSkeletal, 1.0f, 0}});
        mCues.push_back(mpCandidates);
        mCues.push_back(mpTwins);
        BuildOwnTree(1);
        static const bool pools = (GO3dObj::StaticInit(), PSRigidBodyGO::StaticInit(), true);
        (void)pools;
        mpObject.reset(new GO3dObj(0));
        // A quarter turn about y, off the origin.
        mStart.SetIdentity();
        // The object's x axis points along world -z and its z axis along world +x. A point at (4,
        // 0, 0) in the object thus stands at (10, 2, 5) + 4 * (0, 0, -1) = (10, 2, 1).
        mStart.SetRow(0, BUVector3(0.0f, 0.0f, -1.0f));
        mStart.SetRow(2, BUVector3(1.0f, 0.0f, 0.0f));
        mStart.SetRow(3, BUVector3(10.0f, 2.0f, 5.0f));
        mHandler.SetObject(mpObject.get());
        mInfo.animHandler = &mHandler;
        mpObject->sourceInfo = &mInfo;
        mpObject->GetHandle();
        // Comes last: it plays a cue and runs a frame, which needs the trees, the object and its
        // source info in place.
        Restart();
    }

    void TearDown() override
    {
        // The handler ends its slots while the object is still there. The source info is a fixture
        // member and is detached before the object is destroyed.
        mHandler.Terminate();
        mHandler.SetObject(nullptr);
        mpObject->sourceInfo = nullptr;
        mpObject.reset();
        ANSlotTreeFixture::TearDown();
    }

    ANAnimationTrans* Transition() const
    {
        // Null for an idle cue and for any other slot type. The additive transition has the type
        // ANIMTYPE_PROC_TRANSITION, so this returns null for it too and its tests cast the slot
        // themselves.
        ANAnimSlot* slot = Cue(0)->mpSlot;
        return slot != nullptr && slot->GetType() == ANIMTYPE_TRANSITION ? static_cast<ANAnimationTrans*>(slot)
                                                                          : nullptr;
    }

    ANAnimSlot* Source() const
    {
        // The transition has a tree of its own, with what it fades out of on kSourceCue. Call this
        // only after checking that Transition() is not null.
        return Transition()->GetTree()->AnimCueGet(ANAnimationTrans::kSourceCue)->mpSlot;
    }

    AnimCueProcTransition Frozen(const std::vector<uint32_t>& bones) const
    {
        AnimCueProcTransition record;
        record.muiDestination = mpTo->GetHandle();
        record.mfDuration = 1.0f;
        record.mucKind = ANProceduralTransition::kKindBlend;
        // The record keeps a pointer into the caller's vector, which has to stay alive and
        // unchanged until the record has been played.
        record.mpBones = bones.data();
        record.muiBoneCount = static_cast<uint32_t>(bones.size());
        return record;
    }

    // Moves the object half a turn about y and elsewhere, held for a long blend.
    AnimCueProcTransitionBone Placement() const
    {
        AnimCueProcTransitionBone record;
        record.muiCue = mpTo->GetHandle();
        record.mucTransition = AnimCueParams::kTransitionFreezeEnded;
        record.mfTransitionTime = kLongBlend;
        // Half a turn about y: x and z are both reversed and y is kept. No bones are given here,
        // so tests that place bones add the count and the array.
        record.mTargetOrientation = Rows(BUVector3(-1.0f, 0.0f, 0.0f), BUVector3(0.0f, 1.0f, 0.0f), BUVector3(0.0f, 0.0f, -1.0f));
        record.mTargetPosition = BUVector3(-3.0f, 0.0f, 7.0f);
        return record;
    }

    // The cue plays the first animation afresh, the object at its start.
    void Restart()
    {
        // Stopping first leaves nothing for the new play to fade from. The object is put back
        // before the frame runs, and the frame is needed so that there are evaluated bones to
        // freeze or measure.
        Cue(0)->Stop(mHandler, true);
        mpObject->SetPos(mStart, true, true, false);
        PlayOn(0, Request(mpFrom));
        UpdateFrame(0.1f);
    }

    // The frames hold matrices relative to the object, so the object's own matrix has to be
    // applied to get a world position.
    BUVector3 World(unsigned int bone) const { return PlacedBoneWorld(mFrames, *mpObject, bone); }

    static void ExpectNear(const BUVector3& a, const BUVector3& b, const char* what)
    {
        ExpectNearVector(a, b, kTolerance, what);
    }

    ResourceHandle Anim(uint32_t name) { return Find<RZResource>(CM_RESOURCE_HANIM, name)->GetHandle(); }

    // A curve through the samples (x, y).
    ResourceHandle LoadCurve(uint32_t name, const std::vector<std::pair<float, float>>& samples)
    {
        romwriter::ChunkWriter data(CM_SUBCHUNK_CURVE_DATA);
        // Two sub-chunks in this order: a single zero word, then the samples as x, y pairs.
        data.Sub(romwriter::ChunkWriter(0).U32(0));
        romwriter::ChunkWriter points(0);
        for (const auto& [x, y] : samples)
            points.F32(x).F32(y);
        data.Sub(points);
        romwriter::ResourceRecord record;
        record.header.nameCRC = name;
        record.header.type = CM_RESOURCE_CURVE;
        record.header.name = "Curve";
        record.classData = data;
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. A
        // failed load ends in kNoResourceHandle, which the caller checks.
        EXPECT_TRUE(LoadLibrary(CM_CHUNK_CURVE_LIBRARY, {record}));
        const RZCurve* curve = Find<RZCurve>(CM_RESOURCE_CURVE, name);
        return curve != nullptr ? curve->GetHandle() : kNoResourceHandle;
    }

    RZAnimationCue* mpFrom = nullptr;
    RZAnimationCue* mpTo = nullptr;
    RZAnimationCue* mpCandidates = nullptr;
    RZAnimationCue* mpTwins = nullptr;
    std::unique_ptr<GO3dObj> mpObject;
    GO3dObjSourceInfo mInfo;
    BUMatrix mStart;
};

TEST_F(ANProcTransitionTest, AFrozenPoseLeavesTheListedBonesOutAndFadesIntoTheDestination)
{
    // Bone 0 is keyed by both motions, so leaving it out of the frozen pose is a real omission,
    // while bone 1 has to survive with its value.
    const std::vector<uint32_t> left = {0, 7};
    AnimCueProcTransition record = Frozen(left);
    record.mucKind = 9;
    ASSERT_EQ(PlayOn(0, record), -1);
    ASSERT_NE(Transition(), nullptr);
    EXPECT_EQ(Transition()->GetTransitionType(), AnimCueParams::kTransitionFreezeEnded) << "an odd kind becomes 4";
    ASSERT_NE(Source(), nullptr);
    ASSERT_EQ(Source()->GetType(), ANIMTYPE_STATIC);
    EXPECT_EQ(Source()->mucState, ANAnimSlot::kStateHeld);
    // The buffer belongs to the source slot, so it is read before the updates below finish the
    // transition.
    const ANAnimBuffer* frozen = static_cast<ANAnimStatic*>(Source())->GetBuffer();
    EXPECT_FALSE(frozen->IsPresent(0));
    EXPECT_EQ(frozen->muiFirstChanged, 1u) << "the next bone present comes first";
    EXPECT_NEAR(frozen->mpTransforms[1].mafTranslation[0], 2.0f, kTolerance) << "bone 1 as it stood";
    EXPECT_EQ(Cue(0)->GetPlayingAnim(), Find<RZResource>(CM_RESOURCE_HANIM, kTo)->GetHandle());

    UpdateFrame(0.6f);
    // The two steps add up to 1.2 and pass the duration of 1, so the fade ends in the second one.
    UpdateFrame(0.6f);
    ASSERT_NE(Cue(0)->mpSlot, nullptr);
    EXPECT_EQ(Cue(0)->mpSlot->GetType(), ANIMTYPE_KF) << "the destination took the cue over";
    EXPECT_NEAR(X(0), -4.0f, kTolerance);
    // The work buffers taken while blending have all been given back.
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

TEST_F(ANProcTransitionTest, ABonePlacementMovesTheObjectWhileTheBonesStayWhereTheyStand)
{
    // Taken once for both rounds, since Restart brings back the same placement and pose each time.
    const BUVector3 before[] = {World(0), World(1), World(2)};
    const AnimTransBone placed = {2, Identity3(), {20.0f, 1.0f, -6.0f}};
    for (uint32_t count : {0u, 1u}) {
        Restart();
        AnimCueProcTransitionBone record = Placement();
        // The array is set in both rounds; the count alone decides whether bone 2 is placed.
        record.muiBoneCount = count;
        record.mpBones = &placed;
        ASSERT_EQ(PlayOn(0, record), -1);
        ASSERT_NE(Transition(), nullptr);
        ASSERT_EQ(Source()->GetType(), ANIMTYPE_PROC_TRANSITION_BONE);
        const auto* source = static_cast<ANProceduralTransitionBone*>(Source());
        // Playing the record only stores the placement. The object moves at the first evaluation,
        // which the frame of no time brings about without advancing the fade.
        EXPECT_TRUE(source->IsPlacementPending());
        UpdateFrame(0.0f);
        EXPECT_FALSE(source->IsPlacementPending()) << count;
        ExpectNear(mpObject->worldMatrix.GetRow(3), record.mTargetPosition, "the object moved");
        // Keeping a bone in the world means recomputing its pose against the new placement. One
        // standing at (10, 2, 1) needs the object-space position (-13, 2, 6), as (-3, 0, 7) + (13,
        // 0, 0) + (0, 2, 0) + (0, 0, -6) leads back to it.
        ExpectNear(World(0), before[0], "bone 0");
        ExpectNear(World(1), before[1], "bone 1");
        ExpectNear(World(2), count == 0 ? before[2] : placed.mPosition, count == 0 ? "bone 2" : "bone 2 placed");
        // With the placement no longer pending, a second evaluation must hold the pose and not
        // apply the move again.
        UpdateFrame(0.0f);
        ExpectNear(World(1), before[1], "the same pose at the next evaluation");
    }
}

TEST_F(ANProcTransitionTest, TheAutomaticTransitionPlaysTheNearestFirstPoseOnTheGround)
{
    const BUVector3 before[] = {World(0), World(1), World(2)};
    BUMatrix bone0;
    // Saved before the cue is restarted or the object moved; Multiply writes frame times object
    // matrix, the world matrix of bone 0, into its first argument.
    mFrames[0].mWorld.Multiply(bone0, mpObject->worldMatrix);
    struct Case {
        const RZAnimationCue* cue;
        uint32_t chosen;
    };
    // No ground: bone 0's world matrix is the ground frame. Equal first
    // poses: the first of the cue resource wins.
    for (const Case& c : {Case{mpCandidates, kNearPose}, Case{mpTwins, kFarPose}}) {
        Restart();
        AnimCueProcTransitionAuto record;
        record.muiCue = c.cue->GetHandle();
        record.mucTransition = AnimCueParams::kTransitionFreezeEnded;
        record.mfTransitionTime = kLongBlend;
        // Candidates are compared by this bone. It stands 2 units from bone 0, so the near pose is
        // off by 0 and the far pose by 10 - 2 = 8; the twins are both off by 8 and the order
        // decides.
        record.muiAnchorBone = 1;
        ASSERT_EQ(PlayOn(0, record), -1);
        ASSERT_NE(Transition(), nullptr);
        ASSERT_EQ(Source()->GetType(), ANIMTYPE_PROC_TRANSITION_AUTO);
        EXPECT_EQ(Cue(0)->GetPlayingAnim(), Anim(c.chosen));
        EXPECT_TRUE(static_cast<ANProceduralTransitionBone*>(Source())->GetPlacement().IsIdentical(bone0, kTolerance));
        // The blend of 100 seconds has not advanced, so the bones show the source alone and can be
        // compared with where they stood.
        UpdateFrame(0.0f);
        ExpectNear(mpObject->worldMatrix.GetRow(3), bone0.GetRow(3), "the object stands where bone 0 stood");
        for (unsigned int bone = 0; bone < 3; ++bone)
            ExpectNear(World(bone), before[bone], "every bone stays");
    }
}

TEST_F(ANProcTransitionTest, TheAdditiveTransitionAddsTheDifferenceFromTheReferenceAsItFades)
{
    AnimCueProcTransitionAdd record;
    record.muiCue = mpTo->GetHandle();
    record.mfTransitionTime = 1.0f;
    record.muiReference = mpTo->GetHandle();
    // Kept to compare slots: a refused record has to leave this very slot on the cue.
    ANAnimSlot* playing = Cue(0)->mpSlot;
    PlayOn(0, record);
    EXPECT_EQ(Cue(0)->mpSlot, playing) << "an object without a physics body is refused";

    mpObject->SetPhysic(new PSRigidBodyGO);
    struct Case {
        const RZAnimationCue* reference;
        bool bone0;
        float x;
    };
    // The same pose as the reference: nothing to add. The destination's
    // pose: bone 0 moved from -4 to 4; bone 1 only the current pose holds.
    for (const Case& c : {Case{mpFrom, false, 0.0f}, Case{mpTo, true, 8.0f}}) {
        Restart();
        // The difference is the current pose less the reference. Against mpFrom nothing remains;
        // against mpTo bone 0 gives 4 - (-4) = 8. Bone 1 drops out both times, once for being
        // equal and once because mpTo does not hold it.
        record.muiReference = c.reference->GetHandle();
        PlayOn(0, record);
        ASSERT_NE(Cue(0)->mpSlot, nullptr);
        ASSERT_EQ(Cue(0)->mpSlot->GetType(), ANIMTYPE_PROC_TRANSITION);
        EXPECT_EQ(static_cast<ANAnimationTrans*>(Cue(0)->mpSlot)->GetTransitionType(),
                  ANProceduralTransition::kKindBlend);
        ANAnimSlot* source =
            static_cast<ANAnimationTrans*>(Cue(0)->mpSlot)->GetTree()->AnimCueGet(ANAnimationTrans::kSourceCue)->mpSlot;
        ASSERT_EQ(source->GetType(), ANIMTYPE_STATIC);
        const ANAnimBuffer* difference = static_cast<ANAnimStatic*>(source)->GetBuffer();
        EXPECT_TRUE(difference->IsAdditive());
        EXPECT_EQ(difference->IsPresent(0), c.bone0);
        EXPECT_FALSE(difference->IsPresent(1));
        if (c.bone0) {
            EXPECT_NEAR(difference->mpTransforms[0].mafTranslation[0], c.x, kTolerance);
        }
        // The factor is taken before the tree steps the fade: one frame
        // after half way through a smooth fade the difference counts half.
        UpdateFrame(0.5f);
        // Half way through, the smooth fade gives 3 * 0.25 - 2 * 0.125 = 0.5. This frame of no
        // time brings that factor into the buffer.
        UpdateFrame(0.0f);
        EXPECT_NEAR(difference->mfWeight, 0.5f, kTolerance);
    }
}

TEST_F(ANProcTransitionTest, ACurveShapesTheAdditiveFade)
{
    mpObject->SetPhysic(new PSRigidBodyGO);
    AnimCueProcTransitionAdd record;
    record.muiCue = mpTo->GetHandle();
    record.mfTransitionTime = 1.0f;
    record.muiReference = mpTo->GetHandle();
    // Half way along, the curve is a tenth of the way up.
    record.muiCurve = LoadCurve(0xC07E, {{0.0f, 0.0f}, {0.5f, 0.1f}, {1.0f, 1.0f}});
    ASSERT_NE(record.muiCurve, kNoResourceHandle);
    PlayOn(0, record);
    ASSERT_NE(Cue(0)->mpSlot, nullptr);
    ASSERT_EQ(Cue(0)->mpSlot->GetType(), ANIMTYPE_PROC_TRANSITION);
    const auto* transition = static_cast<ANProceduralTransitionAdd*>(Cue(0)->mpSlot);
    ASSERT_NE(transition->GetCurve(), nullptr);
    ANAnimSlot* source = transition->GetTree()->AnimCueGet(ANAnimationTrans::kSourceCue)->mpSlot;
    ASSERT_EQ(source->GetType(), ANIMTYPE_STATIC);
    const ANAnimBuffer* difference = static_cast<ANAnimStatic*>(source)->GetBuffer();

    // The source's share of a smooth one-second fade is 0.84375 after a
    // quarter and 0.5 after half; the curve maps each.
    struct Case {
        float step;
        float factor;
    };
    // The steps add up to 0.25 and 0.5. The first share, 0.84375, lies between the last two
    // samples: 0.1 + (0.34375 / 0.5) * 0.9 = 0.71875. The second, 0.5, falls on the middle sample
    // and gives 0.1.
    for (const Case c : {Case{0.25f, 0.71875f}, Case{0.25f, 0.1f}}) {
        UpdateFrame(c.step);
        UpdateFrame(0.0f);
        EXPECT_NEAR(difference->mfWeight, c.factor, kTolerance) << c.factor;
    }
}

TEST_F(ANProcTransitionTest, RefusedRecordsLeaveTheCuePlayingWhatItPlayed)
{
    ANAnimSlot* playing = Cue(0)->mpSlot;
    ASSERT_NE(playing, nullptr);
    const std::vector<uint32_t> none;
    AnimCueProcTransition shortRecord = Frozen(none);
    // Four bytes less than the whole record, so its last field would lie outside the size it
    // states.
    shortRecord.mHeader.muiSize -= 4;
    AnimCueProcTransition noTime = Frozen(none);
    noTime.mfDuration = 0.0f;
    AnimCueProcTransition unloaded = Frozen(none);
    unloaded.muiDestination = kNoResourceHandle;
    AnimCueProcTransition animation = Frozen(none);
    // A loaded resource of the wrong type: the destination has to be a cue, and this is an
    // animation.
    animation.muiDestination = Find<RZResource>(CM_RESOURCE_HANIM, kTo)->GetHandle();
    AnimCueProcTransition none0f = Frozen(none);
    none0f.mHeader.muiTag = ANRecordTag::kProcTransitionNone;
    AnimCueProcTransitionBone placementNoTime = Placement();
    placementNoTime.mfTransitionTime = -1.0f;
    // Takes a copy of either record type. An unchanged slot pointer shows that the cue was neither
    // stopped nor given a new slot, which also lets one playing slot serve all the calls.
    const auto refused = [&](auto record) {
        PlayOn(0, record);
        EXPECT_EQ(Cue(0)->mpSlot, playing) << std::hex << record.mHeader.muiTag;
    };
    refused(shortRecord);
    refused(noTime);
    refused(unloaded);
    refused(animation);
    refused(none0f);
    refused(placementNoTime);
    // A placement fades out of what the cue plays: an idle cue plays nothing.
    Cue(0)->Stop(mHandler, true);
    PlayOn(0, Placement());
    EXPECT_EQ(Cue(0)->mpSlot, nullptr);
    // No transition was taken from the pool and left behind by the refusals.
    EXPECT_EQ(ANAnimationTrans::sPool.GetLive(), 0u);
}

TEST_F(ANProcTransitionTest, AProceduralSourceLeavesItsPhaseListWhenATransitionTakesItOver)
{
    AnimCueProcBoneTrack track;
    track.muiTrackBone = 1;
    track.mTarget.mucMode = ProceduralTarget::kModeWorldOffset;
    track.mTarget.mafOffset[0] = 5.0f;
    // The flag puts the procedural on the handler's post-physics list, where it is evaluated apart
    // from the tree.
    track.muiFlags = ANProcedural::kFlagPostPhysic;
    PlayOn(0, track);
    ASSERT_NE(mHandler.mpPostPhysicList, nullptr);
    ANAnimSlot* procedural = Cue(0)->mpSlot;
    PlayOn(0, Request(mpTo, AnimCueParams::kTransitionBlend, 1.0f));
    ASSERT_NE(Transition(), nullptr);
    EXPECT_EQ(Source(), procedural) << "the procedural goes on as the source";
    // As the source it is evaluated by the transition's tree. Were it still on the list, it would
    // be run there as well.
    EXPECT_EQ(mHandler.mpPostPhysicList, nullptr);
    EXPECT_EQ(procedural->muiFlags & ANProcedural::kFlagPostPhysic, 0u) << "it is evaluated in the tree now";
}

TEST_F(ANProcTransitionTest, APlacementMadeDuringTheUpdatePlaysAfterItWithACopyOfItsBones)
{
    // Marks the object as part of the running update, so that a play made between AnimUpdateStart
    // and AnimUpdateEnd is put off until the end.
    mpObject->flags |= ANAnimationMgr::kInUpdateList;
    AnimCueGetParams get;
    get.muiNameCRC = kCueName;
    const BUVector3 target(20.0f, 1.0f, -6.0f);
    // 300 placed bones do not fit the copy area: that record is not played.
    for (uint32_t count : {300u, 1u}) {
        const bool plays = count == 1;
        ANAnimSlot* playing = Cue(0)->mpSlot;
        std::vector<AnimTransBone> bones(count, AnimTransBone{2, Identity3(), target});
        AnimCueProcTransitionBone record = Placement();
        record.muiBoneCount = count;
        record.mpBones = bones.data();
        mpMgr->AnimUpdateStart(0.0f);
        // The result is -1 for the record that plays and for the one that does not, so the outcome
        // is read from the cue after the update.
        EXPECT_EQ(mpMgr->AnimCuePlayProc(mpObject.get(), get, &record, 1), -1);
        // The caller's array is overwritten before the end of the update.
        bones.assign(count, AnimTransBone{});
        // The array was refilled at the same size, so its storage is still there but holds default
        // bones. Had the play kept the caller's pointer, bone 2 would miss the target.
        mpMgr->AnimUpdateEnd();
        EXPECT_EQ(Transition() != nullptr, plays) << count;
        if (!plays) {
            EXPECT_EQ(Cue(0)->mpSlot, playing);
            // The dropped record left the cue as it was, so the next round starts from the same
            // state without a Restart.
            continue;
        }
        UpdateFrame(0.0f);
        ExpectNear(World(2), target, "bone 2 on the copied matrix");
    }
}

} // namespace

} // namespace ANProcTransitionTest_cpp
