// Keyframe animations on a three-bone skeleton: animations loaded through
// the resource manager with their stream, tracks for every bone and
// events, played on slots and updated node by node.
#pragma once

#include <vector>

#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/ANAnimationKF.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Resources/RZAnimationCue.h"
#include "Engine/Resources/RZHAnim.h"
#include "ANAnimTestFixture.h"
#include "ANPoseFixture.h"
#include "support/writer/AnimWriter.h"

class ANKFSlotTest : public ANAnimTest {
protected:
    static constexpr unsigned int kBones = 3;
    static constexpr float kStep = 0.1f;

    void SetUp() override
    {
        ANAnimTest::SetUp();
        ANAnimationKF::StaticInit();
        ANAnimCue::StaticInit();
        mpSkeleton = LoadSkeleton(kBones);
    }

    void TearDown() override
    {
        for (RZResource* resource : mHeld)
            resource->Release();
        mHeld.clear();
        ANAnimTest::TearDown();
    }

    // Held by the test, so its handle stays. Animation bone i is the
    // skeleton bone named tracks[i] (every bone by default).
    RZHAnim* LoadAnim(uint32_t nameCRC, const std::vector<uint8_t>& keys, float duration,
                      const std::vector<romwriter::HAnimEvent>& events = {}, uint32_t flags = 0,
                      const std::vector<std::pair<uint32_t, uint32_t>>& tracks = {{0x100, 0}, {0x101, 0}, {0x102, 0}})
    {
        romwriter::HAnimHeader header;
        header.skeleton = kSkeleton;
        header.duration = duration;
        header.period = kStep;
        header.flags = flags;
        header.moveBone = 0;
        header.boneTracks = static_cast<uint32_t>(tracks.size());
        EXPECT_TRUE(LoadLibrary(romwriter::kChunkHAnimLibrary, {romwriter::HAnimRecord(nameCRC, header)}));
        RZResource* resource = mpResourceMgr->GetResourceByCRC(CM_RESOURCE_HANIM, nameCRC, false);
        if (resource == nullptr)
            return nullptr;
        mHeld.push_back(resource);
        MarkLoaded(resource);
        auto* anim = static_cast<RZHAnim*>(resource);
        std::vector<romwriter::ChunkWriter> parts;
        if (!events.empty())
            parts.push_back(romwriter::HAnimEventsChunk(events, {}));
        parts.push_back(romwriter::HAnimTracksChunk(CM_SUBCHUNK_HANIM_BONE_TRACKS, tracks));
        romwriter::ChunkWriter chunk(CM_SUBCHUNK_HANIM_DATA);
        chunk.Raw(keys);
        parts.push_back(chunk);
        EXPECT_TRUE(LoadData(*anim, romwriter::HAnimDataRecord(parts)));
        return anim;
    }

    // A cue resource, resolved, held by the test.
    RZAnimationCue* LoadCue(uint32_t nameCRC, const std::vector<romwriter::AnimCueEntry>& entries)
    {
        EXPECT_TRUE(LoadLibrary(romwriter::kChunkAnimationCueLibrary, {romwriter::AnimCueRecord(nameCRC, entries)}));
        RZResource* resource = mpResourceMgr->GetResourceByCRC(CM_RESOURCE_ANIMATION_CUE, nameCRC, false);
        if (resource == nullptr)
            return nullptr;
        mHeld.push_back(resource);
        MarkLoaded(resource);
        auto* cue = static_cast<RZAnimationCue*>(resource);
        cue->ResolveCRC(kPackage);
        return cue;
    }

    // Plays anim on the slot as a validated request that hands its reference over.
    void PlayOn(ANAnimSlot& slot, RZHAnim* anim, uint32_t flags = 0)
    {
        AnimPlayInfo info;
        anim->Get();
        info.mpAnimation = anim;
        info.mfDuration = anim->GetDuration();
        info.muiFlags = flags;
        slot.Play(mHandler, info);
    }

    // One update of the slot from its time to t.
    int UpdateTo(ANAnimSlot& slot, float t, float moveWeight = 1.0f)
    {
        ANUpdateNode node;
        node.mfOldTime = slot.mfTime;
        node.mfNewTime = t;
        node.mfTimeStep = t - slot.mfTime;
        node.mfWeight = 1.0f;
        node.mfMoveWeight = moveWeight;
        node.muiUpdateFlags = ANUpdateNode::kUpdateEvents;
        node.mpBuffer = mPose.Get();
        slot.mfTime = t;
        return slot.Update(mHandler, node);
    }

    // As the package and discardable-data loads leave it.
    static void MarkLoaded(RZResource* resource)
    {
        resource->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
    }

    const CMTransforms& Bone(unsigned int i) { return mPose->mpTransforms[i]; }

    RZHierarchy* mpSkeleton = nullptr;
    TestPose mPose{kBones, 0};
    std::vector<RZResource*> mHeld;
};
