// A handler with bone frames over the three-bone skeleton, a tree resource
// built on it, cue resources of loaded animations, and the frame loop that
// updates the handler the way the game-object update does.
#pragma once

#include <vector>

#include "BaseUtils/Math/BUFrame.h"
#include "Engine/Animation/ANOperationFastAccess.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/ANUpdateInfo.h"
#include "Engine/Animation/AnimType/ANAnimationKFAdd.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANTreeAnim.h"
#include "Engine/Animation/TreeStruct/ANTreeUtil.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZAnimationCue.h"
#include "ANKFSlotFixture.h"

class ANTreeFixture : public ANKFSlotTest {
protected:
    // Child bones hang this far along x from their parent.
    static constexpr float kBoneLength = 1.0f;

    void SetUp() override
    {
        ANKFSlotTest::SetUp();
        ANAnimationKFAdd::StaticInit();
        ANBlender::StaticInit();
        ANTreeAnim::StaticInit();
        ANTreeUtil::StaticInit();
        mFrames.resize(kBones);
        for (unsigned int bone = 0; bone < kBones; ++bone) {
            mFrames[bone].mLocal.SetIdentity();
            mFrames[bone].mLocal.m[3][0] = bone == 0 ? 0.0f : kBoneLength;
            mFrames[bone].mWorld.SetIdentity();
        }
        mHandler.Bind(mFrames.data(), mpSkeleton);
    }

    void TearDown() override
    {
        mHandler.Terminate();
        for (RZAnimationCue* cue : mCues)
            cue->UnresolveCRC();
        ANKFSlotTest::TearDown();
    }

    RZAnimTree* LoadTree(const romwriter::AnimTree& tree, uint32_t nameCRC)
    {
        EXPECT_TRUE(LoadLibrary(romwriter::kChunkAnimTreeLibrary, {romwriter::AnimTreeRecord(nameCRC, tree)}));
        return Find<RZAnimTree>(CM_RESOURCE_ANIM_TREE, nameCRC);
    }

    // A cue resource playing one animation.
    RZAnimationCue* LoadCue(uint32_t nameCRC, uint32_t animCRC)
    {
        RZAnimationCue* cue = ANKFSlotTest::LoadCue(nameCRC, {{animCRC, RZAnimationCue::kKindSkeletal, 1.0f, 0}});
        if (cue != nullptr)
            mCues.push_back(cue);
        return cue;
    }

    // Plays the cue resource on the named cue of the own tree; the tree handle or -1.
    int Play(uint32_t cueName, const RZResource* cueResource, uint32_t flags = AnimCueParams::kLoop)
    {
        AnimCueGetParams get;
        get.muiNameCRC = cueName;
        ANOperationFastAccess access;
        if (mHandler.ValidateAnimCue(get, access, false, false) == nullptr)
            return -1;
        AnimCuePlayParams params;
        params.muiCue = cueResource->GetHandle();
        params.muiFlags = flags;
        return mHandler.AnimCuePlay(&access, &params, 1);
    }

    // One object update of dt, as the game-object update runs it.
    void Frame(float dt)
    {
        ANUpdateInfo info;
        info.mFinalize.mfFrameTime = dt;
        info.mFinalize.mfSubStepTime = dt;
        mHandler.UpdateBegin(info);
        mHandler.Update(info);
        mHandler.UpdateEnd(info);
    }

    BUVector3 WorldPosition(unsigned int bone) const { return mFrames[bone].mWorld.GetRow(3); }

    std::vector<BUFrame> mFrames;
    std::vector<RZAnimationCue*> mCues;
    WorkBufferScope mWork{256 * 1024};
};
