// The handler's voice-over side: a wrapper tree from default tree 0 whose
// override blender lays the voice-over animation (cue 1) over the tree
// below it (child 0), started where its sound has got to.
#include "Engine/Animation/ANAnimationHandler.h"

#include "BaseUtils/BUTimerBC.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANTreeUtil.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADSoundPlayPosition.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

constexpr unsigned int kDefaultVoiceOverTree = 0;
constexpr unsigned int kWrappedChild = 0;
constexpr unsigned int kVoiceOverCue = 1;
// A sound that has got no further than this starts the animation at 0.
constexpr float kMinSyncTime = 0.01f;

} // namespace

// The wrappers nest as voice-over over cutscene over own tree, so the outermost one present is the
// root of the whole.
ANTree& ANAnimationHandler::GetTopTree()
{
    if (mpVoiceOverTree != nullptr)
        return *mpVoiceOverTree;
    return mpCutSceneTree != nullptr ? *mpCutSceneTree : *this;
}

void ANAnimationHandler::UpdateVoiceOver()
{
    // Loaded once, so the comparison, the play call and the stored value all work on the same
    // request even if it changes meanwhile.
    const uint32_t requested = muiRequestedVOAnim.load();
    if (requested == kNoVoiceOver) {
        if (muiPlayingVOAnim == kNoVoiceOver)
            return;
        // The voice-over tree stays until its animation has stopped.
        ANAnimCue* cue = mpVoiceOverTree != nullptr ? mpVoiceOverTree->AnimCueGet(kVoiceOverCue) : nullptr;
        if (cue != nullptr && cue->mpSlot != nullptr)
            return;
        DeleteVoiceOverTree();
        muiPlayingVOAnim = kNoVoiceOver;
        return;
    }
    if (requested == muiPlayingVOAnim)
        return;
    AnimPlayVOAnimation(requested, muiVOAudioHandle.load());
    // Stored whether or not the play succeeded, so an animation that cannot be played is not tried
    // again on every update; only a different request starts another attempt.
    muiPlayingVOAnim = requested;
}

// Builds the wrapper tree only when there is none; otherwise the new animation goes into cue 1 of
// the existing tree. The audio sync is done only for a newly built tree.
void ANAnimationHandler::AnimPlayVOAnimation(unsigned animCRC, uint32_t audio)
{
    if (gpResourceMgrPtr == nullptr)
        return;
    AnimPlayInfo info;
    const ResourceHandle handle = gpResourceMgrPtr->GetResourceHandleByCRC(CM_RESOURCE_HANIM, animCRC, true);
    info.mpAnimation = ANValidation::ValidateResourceType(*this, handle, false, info.mfDuration, info.mbAdditive);
    if (info.mpAnimation == nullptr)
        return;
    info.mbOwns = true;
    if (info.mpAnimation->GetType() != CM_RESOURCE_HANIM)
        return;
    const bool fresh = mpVoiceOverTree == nullptr;
    if (fresh && !BuildVoiceOverTree())
        return;
    ANAnimCue* cue = mpVoiceOverTree->AnimCueGet(kVoiceOverCue);
    if (cue == nullptr)
        return;
    // The slot takes the animation's reference.
    info.mbOwns = false;
    // A result of 0 means the slot did not take the animation, so ownership of the reference goes
    // back to info.
    if (cue->PlayValidated(*this, info) == 0) {
        info.mbOwns = true;
        return;
    }
    if (fresh && cue->mpSlot != nullptr)
        SyncVoiceOverWithAudio(*cue->mpSlot, audio);
    muiFlags |= kFlagAnimationEnabled;
}

bool ANAnimationHandler::BuildVoiceOverTree()
{
    RZAnimTree* builtIn =
        gpAnimationMgrPtr != nullptr ? gpAnimationMgrPtr->GetDefaultTree(kDefaultVoiceOverTree) : nullptr;
    if (builtIn == nullptr)
        return false;
    auto* tree = new ANTreeUtil;
    if (tree == nullptr)
        return false;
    ANAnimationMgr::TreeRegister(tree);
    // mpVoiceOverTree is not set yet at this point, so a tree that fails here can be torn down
    // without the handler ever having pointed at it.
    if (!tree->InitializeFromResource(*this, builtIn) || tree->GetRootBlender() == nullptr) {
        tree->Terminate(*this);
        delete tree;
        return false;
    }
    // The member must be set before WrapUnderVoiceOver, which returns at once while it is null.
    mpVoiceOverTree = tree;
    ANBlender* blender = tree->GetRootBlender();
    blender->muiMode = (blender->muiMode & ~ANBlender::kModeMask) | ANBlender::kMode1;
    WrapUnderVoiceOver();
    return true;
}

// Called whenever the tree below the voice-over changes: when the voice-over tree is built, and
// when a cutscene tree is created or removed. Without a voice-over it does nothing, so callers
// need no check of their own.
void ANAnimationHandler::WrapUnderVoiceOver()
{
    if (mpVoiceOverTree == nullptr)
        return;
    ANBlender* blender = mpVoiceOverTree->GetRootBlender();
    ANBlender* below = mpCutSceneTree != nullptr ? mpCutSceneTree->GetRootBlender() : GetRootBlender();
    // Nothing below to wrap: the tree's own first cue (idle) stays.
    ANNode* child = below != nullptr ? static_cast<ANNode*>(below) : mpVoiceOverTree->AnimCueGet(kWrappedChild);
    if (blender == nullptr || blender->muiChildCount <= kWrappedChild)
        return;
    blender->mapChildren[kWrappedChild] = child;
    // The update mask already held in muiMode is applied again, so that it takes effect on the
    // child just swapped in.
    blender->SetUpdateChildren(*this, blender->muiMode & ANBlender::kUpdateMask, false);
    blender->ApplyMoveChildren();
}

void ANAnimationHandler::DeleteVoiceOverTree()
{
    if (mpVoiceOverTree == nullptr)
        return;
    ANTree* tree = mpVoiceOverTree;
    // Cleared before Terminate, so GetTopTree no longer returns a tree that is being taken down.
    mpVoiceOverTree = nullptr;
    tree->Terminate(*this);
    delete tree;
}

void ANAnimationHandler::SyncVoiceOverWithAudio(ANAnimSlot& slot, uint32_t audio)
{
    const ADAudioHandle* sound = gpAudio2MgrPtr != nullptr ? gpAudio2MgrPtr->ResolveHandle(audio) : nullptr;
    // A sound posted in the current or previous audio frame is too young to ask. Posted in frame
    // 10, it is skipped in frames 10 and 11 and first used in frame 12.
    if (sound == nullptr || sound->GetPlayingId() == 0 || sound->GetPostFrame() + 1 >= gpAudio2MgrPtr->GetFrame())
        return;
    ADSoundEngine::SeTimeMs ms = 0;
    bool known = !sound->HasEnded() && ADSoundPlayPosition::AskExtrapolated(*sound, ms);
    // Until known is true this may be just the initial 0, so it must not be used before the check
    // below.
    float positionMs = static_cast<float>(ms);
    // The sound may have ended while we waited: its duration holds.
    if (sound->HasEnded()) {
        positionMs = sound->GetDuration() * kMsPerSecond;
        known = true;
    }
    if (!known)
        return;
    // Earlier plays of a looping sound come first.
    const float time = positionMs * kSecondsPerMs + sound->GetAccumulatedDuration();
    if (time > kMinSyncTime)
        slot.SetTime(time);
}
