// Procedural tests: a skeleton with bind poses and constraint sets, the
// handler's frames placed on it, an own tree of cues to play procedurals on,
// and helpers that run one evaluation of a kind on test poses.
//
//   bone 0 root at the origin; 1, 2, 3 a chain along x, one unit apart;
//   bone 4 one unit up y from 0, bone 5 one unit along z from 4.
// Set 0: cones on 1, 2 and 4 (half-angles 0.5 about the side, 0.3 up and
// down, twist 0.3), a kind-4 entry on 3. Set 1: cones on 1 and 3 only.
#pragma once

#include <cstring>
#include <vector>

#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"
#include "ANPoseFixture.h"
#include "ANSlotTreeFixture.h"

class ANProcFixture : public ANSlotTreeFixture {
protected:
    static constexpr unsigned int kProcBones = 6;
    static constexpr uint32_t kProcSkeleton = 0x5CE2;
    static constexpr float kFullA = 1.0f;
    static constexpr float kFullB = 0.6f;
    static constexpr float kTwist = 0.3f;

    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        const float offsets[kProcBones][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const uint16_t parents[kProcBones] = {0xFFFF, 0, 1, 2, 0, 4};
        std::vector<romwriter::HierarchyNode> nodes(kProcBones);
        std::vector<std::array<float, 10>> transforms(kProcBones);
        for (unsigned int i = 0; i < kProcBones; ++i) {
            const float* t = offsets[i];
            nodes[i].nameCRC = 0x200 + i;
            nodes[i].parent = parents[i];
            nodes[i].local = romwriter::TranslationMatrix(t[0], t[1], t[2]);
            transforms[i] = {t[0], t[1], t[2], 0, 0, 0, 1, 1, 1, 1};
        }
        romwriter::HierarchyGroup set0{0x51, {Cone(1), Cone(2), Cone(4), {3, 0x1, {}, {}}}};
        romwriter::HierarchyGroup set1{0x52, {Cone(1), Cone(3)}};
        ASSERT_TRUE(LoadLibrary(romwriter::kChunkHierarchyLibrary,
                                {romwriter::HierarchyRecord(kProcSkeleton,
                                                            {romwriter::HierarchyNodesChunk(nodes),
                                                             romwriter::HierarchyTransformsChunk(transforms),
                                                             romwriter::HierarchyConstraintsChunk({set0, set1})})}));
        mpProcSkeleton = Find<RZHierarchy>(CM_RESOURCE_HIERARCHY, kProcSkeleton);
        ASSERT_NE(mpProcSkeleton, nullptr);
        ASSERT_EQ(mpProcSkeleton->GetGroupCount(), 2u);
        mProcFrames.resize(kProcBones);
        for (unsigned int i = 0; i < kProcBones; ++i) {
            mProcFrames[i].mLocal = mpProcSkeleton->GetNodes()[i].mLocal;
            mProcFrames[i].mWorld.SetIdentity();
        }
        mHandler.Bind(mProcFrames.data(), mpProcSkeleton);
        mHandler.HierarchyUpdate(0, false);
    }

    static uint32_t Bits(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        return word;
    }

    static romwriter::HierarchyConstraint Cone(uint32_t bone)
    {
        return {bone, 0x4, {}, {Bits(kFullA), Bits(kFullB), Bits(kTwist)}};
    }

    // A target at a world point.
    static ProceduralTarget At(float x, float y, float z, float rate = 0.0f)
    {
        ProceduralTarget target;
        target.mucMode = ProceduralTarget::kModeWorldOffset;
        target.mafOffset[0] = x;
        target.mafOffset[1] = y;
        target.mafOffset[2] = z;
        target.mfReactionSpeed = rate;
        return target;
    }

    static AnimCueProcBoneTrack Track(uint32_t bone, const ProceduralTarget& target, int32_t set = -1)
    {
        AnimCueProcBoneTrack record;
        record.muiTrackBone = bone;
        record.mTarget = target;
        record.miConstraintSet = set;
        return record;
    }

    // Plays the records on own cue i through the handler; the cue's new
    // slot, null when the play was refused.
    template <class Record>
    ANAnimSlot* PlayProc(unsigned int i, std::vector<Record> records)
    {
        AnimCueGetParams get;
        get.muiNameCRC = kCueName + i;
        ANOperationFastAccess access;
        if (mHandler.ValidateAnimCue(get, access, false, false) == nullptr)
            return nullptr;
        const ANAnimSlot* before = Cue(i)->mpSlot;
        auto* params = static_cast<AnimCuePlayParams*>(records.data());
        mHandler.AnimCuePlay(&access, params, static_cast<unsigned int>(records.size()));
        return Cue(i)->mpSlot != before ? Cue(i)->mpSlot : nullptr;
    }

    // One evaluation of a procedural from an empty input into mOut.
    int Evaluate(ANProcedural& procedural, float step, ANAnimBuffer* input = nullptr)
    {
        ANProcUpdate update{ANProcUpdate::kPhaseTree, step, 1.0f, input != nullptr ? input : mIn.Get(), mOut.Get()};
        return procedural.UpdateAnim(mHandler, update);
    }

    // The world matrix a bone of mOut gets (bones it leaves out from the frames).
    BUMatrix OutWorld(unsigned int bone)
    {
        ANProcTargetInfo info(bone, mOut.Get());
        return info.GetBoneMatWS(mHandler);
    }

    RZHierarchy* mpProcSkeleton = nullptr;
    std::vector<BUFrame> mProcFrames;
    TestPose mIn{kProcBones, 0};
    TestPose mOut{kProcBones, 0};
};
