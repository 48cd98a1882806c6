/*
 * Plays one thing at a time in a slot, be it a keyframe animation, a sub-tree, a transition, a
 * held pose or a procedural, and produces its pose for a tree update. Play validates the request
 * and then fades to it through a transition slot or stops the old slot and starts the new one.
 * Update advances the time, lets the slot write the node's buffer and, at the end, loops,
 * notifies, unwraps a finished transition, holds or stops, running again on any time left over. A
 * cue may also follow another and start from its pose; the source keeps its followers in a linked
 * list. The slot belongs to the cue, so code that moves it elsewhere must clear the pointer here.
 */
#include "Engine/Animation/TreeStruct/ANAnimCue.h"

#include <cmath>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/AnimType/ANAnimationKF.h"
#include "Engine/Animation/AnimType/ANAnimationKFAdd.h"
#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/Animation/AnimType/ANAnimationTrans.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransition.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANTransitionInfo.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/TreeStruct/ANTreeUpdate.h"
#include "Engine/Animation/Utils/ANBuffersInfo.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANTree.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZHAnim.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<ANAnimCue, 16> ANAnimCue::sPool;

namespace {

// Update clears these bits before it sets new ones, so an end action is not carried into the next
// pass.
constexpr uint32_t kEndActions = ANUpdateNode::kUpdateLoop | ANUpdateNode::kUpdateNotifyEnd |
                                 ANUpdateNode::kUpdateTransitionEnd;

uint32_t HandleOf(const RZResource* resource)
{
    return resource != nullptr ? resource->GetHandle() : kNoResourceHandle;
}

// Every slot type that is not a keyframe, sub-tree, transition or held pose
// is a procedural.
bool IsProcedural(const ANAnimSlot* slot)
{
    if (slot == nullptr)
        return false;
    switch (slot->GetType()) {
    case ANIMTYPE_KF:
    case ANIMTYPE_KF_ADD:
    case ANIMTYPE_TREE:
    case ANIMTYPE_TRANSITION:
    case ANIMTYPE_STATIC:
    case ANIMTYPE_PROC_TRANSITION:
        return false;
    default:
        return true;
    }
}

} // namespace

uint32_t ANAnimCue::msuiAnimCueMsgEndVersion = AnimCuePlayParams::kDefaultWord;

// There is no handler here, so the slot is deleted without being stopped and the buffer is not
// released; Stop does both.
ANAnimCue::~ANAnimCue()
{
    delete mpSlot;
    ReleaseCueResource();
}

// Gives back the discardable data before the reference, which may be the last one. Clearing the
// pointer makes a second call harmless.
void ANAnimCue::ReleaseCueResource()
{
    if (mpCueResource == nullptr)
        return;
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(mpCueResource, false);
    mpCueResource->Release();
    mpCueResource = nullptr;
}

// During the update the slot lives on until the update is over: the walk
// may still reach it.
void ANAnimCue::DeleteSlot(ANAnimationHandler& handler)
{
    if (mpSlot == nullptr)
        return;
    mBuffer.ReleaseBuffer(handler, this);
    ANAnimSlot* slot = mpSlot;
    // Cleared before the slot is stopped, so nothing that comes back to this cue during the stop
    // finds a slot on its way out.
    mpSlot = nullptr;
    if (gpAnimationMgrPtr != nullptr) {
        // From here the manager has charge of the slot; only without a manager is it stopped and
        // deleted directly.
        gpAnimationMgrPtr->StopAnim(handler, slot);
        return;
    }
    slot->Stop(handler);
    delete slot;
}

// Returns 1 when something was started and 0 when the request was refused. Transition and
// procedural records are told apart first, as only ordinary cue records go through
// ValidateAnimCue.
int ANAnimCue::Play(ANAnimationHandler& handler, ANTree* owner, const AnimCueParams* params, unsigned int count,
                    bool allowAdditiveChange)
{
    AnimPlayInfo info;
    info.mbAllowAdditiveChange = allowAdditiveChange;
    if (params == nullptr)
        return 0;
    if (ANProceduralTransition::IsTransitionTag(params->mHeader.muiTag))
        return PlayTransitionRecord(handler, owner, params);
    if (AnimPlayInfo::CheckAnimProc(params))
        return PlayProcedural(handler, params, count);
    if (!info.ValidateAnimCue(handler, this, params))
        return 0;
    return PlayChecked(handler, info);
}

int ANAnimCue::PlayChecked(ANAnimationHandler& handler, AnimPlayInfo& info)
{
    // A transition needs a slot to fade from, unless it is a cutscene's. If PlayTransition
    // declines, the same info falls through to the plain play.
    if (info.mucTransition != 0 && (mpSlot != nullptr || info.mbCutsceneTransition) && PlayTransition(handler, info))
        return 1;
    // Nothing to leave (or no transition to be had): a plain play.
    info.mucTransition = 0;
    info.mfTransitionTime = 0.0f;
    if (PlayValidated(handler, info) != 0)
        return 1;
    // A play that failed gives back info's reference, and the cleared pointer keeps it from being
    // released again through info.
    if (info.mpAnimation != nullptr)
        info.mpAnimation->Release();
    info.mpAnimation = nullptr;
    return 0;
}

// A refused play leaves the cue's animation as it was. All but the frozen
// pose fade out of what the cue plays: an idle cue plays nothing.
int ANAnimCue::PlayTransitionRecord(ANAnimationHandler& handler, ANTree* owner, const AnimCueParams* params)
{
    if (mpSlot == nullptr && params->mHeader.muiTag != ANRecordTag::kProcTransition)
        return 0;
    // Created while this cue still has its slot, which the Stop below takes away.
    ANAnimSlot* transition = ANProceduralTransition::CreateTransition(handler, owner, *this, params);
    if (transition == nullptr)
        return 0;
    Stop(handler, true);
    mpSlot = transition;
    return 1;
}

// Creates the procedural before stopping anything, so when creation fails the cue goes on playing
// what it had.
int ANAnimCue::PlayProcedural(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    ANProcedural* procedural = ANProcedural::Create(handler, *this, params, count);
    if (procedural == nullptr)
        return 0;
    Stop(handler, true);
    mpSlot = procedural;
    return 1;
}

// Wraps the new animation in a transition slot that fades from the present one. A cue already in
// transition reuses its slot and hands it the new destination. Returning 0 leaves the cue as it
// was.
int ANAnimCue::PlayTransition(ANAnimationHandler& handler, AnimPlayInfo& info)
{
    const bool reuse = mpSlot != nullptr && mpSlot->GetType() == ANIMTYPE_TRANSITION;
    ANAnimationTrans* transition = reuse ? static_cast<ANAnimationTrans*>(mpSlot)
                                         : new ANAnimationTrans(handler, ANIMTYPE_TRANSITION);
    if (transition == nullptr)
        return 0;
    if (!transition->IsUsable()) {
        // Only a slot made here is thrown away; a reused one still belongs to the cue.
        if (!reuse) {
            transition->Stop(handler);
            delete transition;
        }
        return 0;
    }
    // Receives this cue and its current buffer, so the slot, cue resource and buffer may be let go
    // only after this call.
    transition->PlayTransition(handler, info, *this, mBuffer.GetBuffer());
    if (mpSlot != transition) {
        // A frozen source was copied: the slot left is done with.
        if (mpSlot != nullptr)
            mpSlot->mucState = ANAnimSlot::kStateStopped;
        DeleteSlot(handler);
        mpSlot = transition;
    }
    ReleaseCueResource();
    mBuffer.ReleaseBuffer(handler, this);
    // The destination holds references of its own.
    info.mbOwns = true;
    info.Free();
    return 1;
}

int ANAnimCue::PlayValidated(ANAnimationHandler& handler, AnimPlayInfo& info)
{
    // Stop also leaves the old source, so Follow has to come after it.
    Stop(handler, true);
    if (info.mpSyncSource != nullptr)
        Follow(handler, info.mpSyncSource);
    // Stop returns early when there is no slot, which can leave a cue resource still held.
    ReleaseCueResource();
    mpCueResource = info.mpCue;
    // If info owns its references, the cue takes one of its own; otherwise it takes over the one
    // info carries.
    if (info.mbOwns && mpCueResource != nullptr)
        mpCueResource->Get();
    // Paired with the release in ReleaseCueResource.
    if (mpCueResource != nullptr && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->AcquireDiscardableData(mpCueResource, RZ_DISCARDABLE_PRIORITY_LOW, false);
    return PlayNewAnim(handler, info);
}

// Starts the animation in info, choosing the slot type from the resource. Stopping, following and
// the cue resource are left to the caller, which is why UpdateLoop can restart a cue through here
// without disturbing them.
int ANAnimCue::PlayNewAnim(ANAnimationHandler& handler, AnimPlayInfo& info)
{
    RZResource* resource = info.mpAnimation;
    if (resource == nullptr)
        return 0;
    if (resource->GetType() == CM_RESOURCE_ANIM_TREE)
        return PlayNewTree(handler, info);
    if (resource->GetType() != CM_RESOURCE_HANIM) {
        DeleteSlot(handler);
        return 0;
    }
    const auto* animation = static_cast<const RZHAnim*>(resource);
    // A single frame cannot loop: it is held.
    if ((info.muiFlags & AnimCueParams::kLoop) && animation->GetDuration() == animation->GetFramePeriod())
        info.muiFlags = (info.muiFlags & ~AnimCueParams::kLoop) | AnimCueParams::kNoWrap | AnimCueParams::kHold;
    const bool additive = (animation->GetHeaderFlags() & ANAnimationKF::kAnimAdditive) != 0;
    const AnimationType_e type = additive ? ANIMTYPE_KF_ADD : ANIMTYPE_KF;
    // A slot of the right type is played over in place; only a change of type replaces it.
    if (mpSlot == nullptr || mpSlot->GetType() != type) {
        DeleteSlot(handler);
        if (additive)
            mpSlot = new ANAnimationKFAdd;
        else
            mpSlot = new ANAnimationKF;
        if (mpSlot == nullptr)
            return 0;
    }
    mpSlot->Play(handler, info);
    return 1;
}

int ANAnimCue::PlayNewTree(ANAnimationHandler& handler, AnimPlayInfo& info)
{
    // The same tree resource keeps its slot, and so the tree in it; another tree needs a new slot.
    const bool same = mpSlot != nullptr && mpSlot->GetType() == ANIMTYPE_TREE && mpSlot->GetResource() != nullptr &&
                      mpSlot->GetResource()->GetHandle() == info.mpAnimation->GetHandle();
    if (!same) {
        DeleteSlot(handler);
        mpSlot = new ANAnimationTree(handler);
        if (mpSlot == nullptr)
            return 0;
    }
    mpSlot->Play(handler, info);
    return 1;
}

void ANAnimCue::PlayStaticAnim(ANAnimationHandler& handler, ANAnimStatic* slot)
{
    // If the cue already holds this slot, Stop would get rid of the very slot being set.
    if (slot != mpSlot)
        Stop(handler, true);
    mpSlot = slot;
}

void ANAnimCue::Follow(ANAnimationHandler& handler, ANAnimCue* source)
{
    // A cue cannot start from its own pose.
    if (source == this)
        return;
    // The followers form a singly linked list: the source's mpNextFollower is the head, and each
    // follower's is the next one. If A follows S and then B does, the list runs S, B, A. The cue
    // must have left any earlier source, as its link is overwritten here.
    mpSyncSource = source;
    muiCueFlags |= kFlagFollower;
    mpNextFollower = source->mpNextFollower;
    source->mpNextFollower = this;
    source->muiCueFlags |= kFlagSyncSource;
    // Followers copy their starting pose from the source's buffer, so the source must have one for
    // as long as it is followed.
    source->mBuffer.GetSyncSourceBuffer(handler, source);
}

void ANAnimCue::LeaveSource(ANAnimationHandler& handler)
{
    ANAnimCue* source = mpSyncSource;
    if (source != nullptr) {
        // Walking the links, not the cues, lets the first follower be removed in the same way as a
        // later one.
        ANAnimCue** link = &source->mpNextFollower;
        while (*link != nullptr && *link != this)
            link = &(*link)->mpNextFollower;
        if (*link == this)
            *link = mpNextFollower;
        // With the last follower gone, the source no longer needs the buffer it kept for them.
        if (source->mpNextFollower == nullptr) {
            source->muiCueFlags &= ~kFlagSyncSource;
            source->mBuffer.ReleaseBuffer(handler, source);
        }
        mpSyncSource = nullptr;
        mpNextFollower = nullptr;
    }
    muiCueFlags &= ~kFlagFollower;
}

// Frees the followers without stopping them: each loses its source but keeps its own slot. The
// source's buffer is not released here; Stop does that next.
void ANAnimCue::ReleaseFollowers()
{
    ANAnimCue* follower = mpNextFollower;
    while (follower != nullptr) {
        // Read before the follower's link is cleared, or the rest of the list would be lost.
        ANAnimCue* next = follower->mpNextFollower;
        follower->mpSyncSource = nullptr;
        follower->mpNextFollower = nullptr;
        follower->muiCueFlags &= ~kFlagFollower;
        follower = next;
    }
    mpNextFollower = nullptr;
    muiCueFlags &= ~kFlagSyncSource;
}

// With releaseFollowers false the followers stay attached, as when a finished transition is
// replaced by its destination. The flags are reset even for a cue that has no slot.
void ANAnimCue::Stop(ANAnimationHandler& handler, bool releaseFollowers)
{
    LeaveSource(handler);
    if (releaseFollowers && (muiCueFlags & kFlagSyncSource))
        ReleaseFollowers();
    mBuffer.ReleaseBuffer(handler, this);
    muiFlags = (muiFlags & ~kUnused) | kOn;
    if (mpSlot == nullptr)
        return;
    // Set before the slot is handed over, since it can outlive this call until the update is
    // finished.
    mpSlot->mucState = ANAnimSlot::kStateStopped;
    ReleaseCueResource();
    DeleteSlot(handler);
}

// Takes over the slot and cue resource without adding references. Resetting info afterwards leaves
// the cue as their one owner.
void ANAnimCue::AttachTransitionInfo(ANAnimationHandler& handler, ANTransitionInfo& info)
{
    Stop(handler, false);
    ReleaseCueResource();
    mpCueResource = info.mpCueResource;
    mpSlot = info.mpSlot;
    if (info.mpSyncSource != nullptr)
        Follow(handler, info.mpSyncSource);
    info = ANTransitionInfo();
}

// The slot is taken as it is and marked held; a null slot just stops the cue.
void ANAnimCue::PlayProceduralTransition(ANAnimationHandler& handler, ANAnimSlot* slot)
{
    Stop(handler, true);
    mpSlot = slot;
    if (slot != nullptr)
        slot->mucState = ANAnimSlot::kStateHeld;
}

// Moves the slot and cue resource into info without stopping or releasing them, so whoever holds
// info must attach them again or let them go.
void ANAnimCue::DetachTransitionInfo(ANAnimationHandler& handler, ANTransitionInfo& info, bool unlinkProcedural)
{
    info.mpCueResource = mpCueResource;
    info.mpSlot = mpSlot;
    // Saved before LeaveSource clears it, so that AttachTransitionInfo can follow the same source.
    info.mpSyncSource = mpSyncSource;
    LeaveSource(handler);
    if (unlinkProcedural && IsProcedural(mpSlot))
        static_cast<ANProcedural*>(mpSlot)->UnlinkPhases(handler, true);
    mBuffer.ReleaseBuffer(handler, this);
    mpCueResource = nullptr;
    mpSlot = nullptr;
}

namespace {

// Transitions count as sub-trees because they too are built on ANAnimationTree; the casts to that
// type in this code depend on this test.
bool HasSubTree(const ANAnimSlot* slot)
{
    return slot != nullptr && (slot->GetType() == ANIMTYPE_TREE || slot->IsTransition());
}

ANBlender* RootBlenderOf(const ANAnimSlot* slot)
{
    const ANTree* tree = static_cast<const ANAnimationTree*>(slot)->GetTree();
    return tree != nullptr ? tree->GetRootBlender() : nullptr;
}

} // namespace

// Without recompute this returns the result kept in kActive. With it, the bit is worked out again,
// and a cue with a sub-tree is active only if the root blender is.
bool ANAnimCue::IsActive(ANAnimationHandler& handler, ANTreeUpdate& update, bool recompute, bool requireOn)
{
    if (!recompute)
        return (muiFlags & kActive) != 0;
    // Cleared first, so every early return below leaves the cue inactive.
    muiFlags &= ~kActive;
    const RZResource* playing = mpSlot != nullptr ? mpSlot->GetResource() : nullptr;
    const bool shows = (playing != nullptr && playing->GetHandle() != kNoResourceHandle &&
                        (mpSlot->mucState != ANAnimSlot::kStateStopped || mpSlot->IsTransition())) ||
                       mpSyncSource != nullptr;
    if (!shows)
        return false;
    ANBlender* root = HasSubTree(mpSlot) ? RootBlenderOf(mpSlot) : nullptr;
    if (!requireOn || (muiFlags & kOn) == 0) {
        // The sub-tree is asked to recompute as well, though its answer cannot make this cue
        // active.
        if (root != nullptr)
            root->IsActive(handler, update, true, false);
        return false;
    }
    if (HasSubTree(mpSlot) && (root == nullptr || !root->IsActive(handler, update, true, true)))
        return false;
    muiFlags |= kActive;
    return true;
}

// Lays the source's pose into the node's buffer as the ground for this cue's own. Returns false if
// there is no such pose or it is already in that very buffer; the caller must then reset the
// buffer itself.
bool ANAnimCue::CopySourcePose(ANUpdateNode& node) const
{
    const ANAnimBuffer* pose = mpSyncSource != nullptr ? mpSyncSource->mBuffer.GetBuffer() : nullptr;
    if (pose == nullptr || pose == node.mpBuffer)
        return false;
    ANJobsBlend::ResetUpdate(*node.mpBuffer);
    ANJobsBlend::Replace(*node.mpBuffer, *pose);
    return true;
}

void ANAnimCue::Update(ANAnimationHandler& handler, ANTreeUpdate& update, ANUpdateNode& node, uint8_t state,
                       bool recompute)
{
    if (!IsActive(handler, update, recompute, true)) {
        node.mucState = ANUpdateNode::kStateIgnored;
        return;
    }
    node.mpBuffer->muiState &= static_cast<uint16_t>(~ANAnimBuffer::kStateCueUpdate);
    ANAnimSlot* slot = mpSlot;
    if (slot == nullptr || slot->GetResource() == nullptr || slot->GetResource()->GetHandle() == kNoResourceHandle ||
        (slot->mucState == ANAnimSlot::kStateStopped && !slot->IsTransition())) {
        // A follower with nothing of its own shows its source's pose.
        if (mpSyncSource != nullptr) {
            ANJobsBlend::ResetUpdate(*node.mpBuffer);
            CopySourcePose(node);
            node.mucState = ANUpdateNode::kStateNeeded;
        } else {
            node.mucState = ANUpdateNode::kStateIgnored;
        }
        return;
    }
    float ratio = 1.0f;
    float dt = slot->GetDeltaT(node.mfTimeStep, (node.muiUpdateFlags & ANUpdateNode::kUpdateMeasuredTime) != 0, ratio);
    const float old = slot->SetTimeApply(handler, node.mpBuffer);
    float now = old + dt;
    const float duration = slot->GetDuration();
    float overflow = 0.0f;
    // Followers read this cue's pose, so it has to be worked out.
    if (muiCueFlags & kFlagSyncSource)
        node.mucState = ANUpdateNode::kStateNeeded;
    uint32_t actions = 0;
    // With a duration of 2.0, an old time of 1.9 and a step of 0.3, now is 2.2: the step is cut to
    // 0.1, now becomes 2.0, and 0.2 is left over at a ratio of 1. With kNoWrap the time runs on
    // past the end and nothing is left over.
    if (now >= duration) {
        if ((slot->muiFlags & AnimCueParams::kNoWrap) == 0) {
            // Whole passes are dropped: a time of 4.5 over a duration of 2 leaves 0.5. A zero
            // duration leaves nothing and is not divided by.
            const float rest = duration > 0.0f ? now - duration * std::trunc(now / duration) : 0.0f;
            overflow = std::fmin(rest * ratio, dt);
            now = duration;
            dt = std::fmin(dt, duration - old);
            if (slot->muiFlags & AnimCueParams::kLoop)
                actions |= ANUpdateNode::kUpdateLoop;
        }
        // Notifying goes before ending a transition, so a transition that notifies does not get
        // the transition-end action as well.
        if ((slot->muiFlags & AnimCueParams::kNotifyEnd) && (node.muiUpdateFlags & ANUpdateNode::kUpdateEvents))
            actions |= ANUpdateNode::kUpdateNotifyEnd;
        else if (slot->IsTransition())
            actions |= ANUpdateNode::kUpdateTransitionEnd;
        if (actions != 0)
            node.mucState = ANUpdateNode::kStateNeeded;
    }
    node.muiUpdateFlags = (node.muiUpdateFlags & ~kEndActions) | actions;
    // The slot and any sub-tree get their times from the node, so these fields must be set before
    // either is updated.
    node.mfTimeStep = dt;
    node.mfOldTime = old;
    node.mfNewTime = now;
    node.mfDuration = duration;
    node.mfOverflow = overflow;
    slot->mfTime = now;
    // Done before the slot writes, so its keyed bones land on top of the source's pose.
    const bool copied = CopySourcePose(node);
    if (HasSubTree(slot)) {
        UpdateSubTree(handler, update, node, copied, recompute);
        if (node.mucState == ANUpdateNode::kStateIgnored)
            return;
    } else {
        // The keyframe job only widens the buffer's changed range, so without a copied pose the
        // range must start empty.
        if (!copied && (slot->GetType() == ANIMTYPE_KF || slot->GetType() == ANIMTYPE_KF_ADD))
            ANJobsBlend::ResetUpdate(*node.mpBuffer);
        if (slot->Update(handler, node) == 0) {
            node.mucState = ANUpdateNode::kStateIgnored;
            return;
        }
        if (slot->IsAdditive())
            node.muiUpdateFlags |= ANUpdateNode::kUpdateAdditive;
    }
    // The end is dealt with only now, once the final pose is in the buffer, because the end
    // actions may replace the slot.
    if (now < duration)
        return;
    if (UpdateEnd(handler, node, dt, overflow))
        UpdateRemainder(handler, update, node, state, overflow);
}

// The sub-tree's pose lands in its own buffer too: an interrupted
// transition freezes it from there.
void ANAnimCue::UpdateSubTree(ANAnimationHandler& handler, ANTreeUpdate& update, ANUpdateNode& node, bool copied,
                              bool recompute)
{
    ANAnimSlot* slot = mpSlot;
    slot->Update(handler, node);
    ANTree* tree = static_cast<ANAnimationTree*>(slot)->GetTree();
    ANBlender* root = tree != nullptr ? tree->GetRootBlender() : nullptr;
    if (root == nullptr) {
        node.mucState = ANUpdateNode::kStateIgnored;
        return;
    }
    node.mpTree = tree;
    node.mpBlender = root;
    if (!copied)
        ANJobsBlend::ResetUpdate(*node.mpBuffer);
    // The root blender writes into this node's buffer and may set the node to ignored, which the
    // caller tests on return.
    root->Update(handler, update, node, node.mpBuffer, recompute);
    ANAnimBuffer* own = tree->GetBuffer(handler);
    if (own != nullptr && own != node.mpBuffer && node.mucState != ANUpdateNode::kStateIgnored)
        Buffer::Copy(handler, *own, *node.mpBuffer);
}

// Carries out the end action and returns whether there is time to play on with. With none of the
// three actions set, the slot is held if it asks for that; otherwise it is stopped, unless it was
// held already and is not a transition.
bool ANAnimCue::UpdateEnd(ANAnimationHandler& handler, ANUpdateNode& node, float dt, float overflow)
{
    const uint32_t actions = node.muiUpdateFlags;
    if (actions & ANUpdateNode::kUpdateLoop) {
        // On a loop that also notifies, the receiver is asked first: a cue it names replaces the
        // loop, and without one the loop goes ahead.
        if ((actions & ANUpdateNode::kUpdateNotifyEnd) && UpdateNotifyEnd(handler, node.mpCueTree) != 0)
            return dt > 0.0f;
        return UpdateLoop(handler) != 0 && overflow > 0.0f;
    }
    if (actions & ANUpdateNode::kUpdateNotifyEnd)
        return UpdateNotifyEnd(handler, node.mpCueTree) != 0 && overflow > 0.0f;
    if (actions & ANUpdateNode::kUpdateTransitionEnd)
        return UpdateStopTransition(handler, node.mpCueTree) != 0 && overflow > 0.0f;
    ANAnimSlot* slot = mpSlot;
    if (slot->muiFlags & AnimCueParams::kHold)
        slot->mucState = ANAnimSlot::kStateHeld;
    else if (slot->mucState != ANAnimSlot::kStateHeld || slot->IsTransition())
        Stop(handler, false);
    return false;
}

// Plays whatever now occupies the cue for the time left over, by calling Update again on the same
// node. For a plain loop at ratio 1 the overflow is shorter than one pass, so the second run does
// not reach the end again.
void ANAnimCue::UpdateRemainder(ANAnimationHandler& handler, ANTreeUpdate& update, ANUpdateNode& node, uint8_t state,
                                float overflow)
{
    const bool measured = (node.muiUpdateFlags & ANUpdateNode::kUpdateMeasuredTime) != 0;
    ANBufferSizes noSizes{};
    ANBuffersInfo* info = update.GetBuffersInfo();
    ANAnimBuffer* own = GetUpdateBuffer(handler, info != nullptr ? info->mSizes : noSizes);
    if (own != nullptr && own != node.mpBuffer && !mBuffer.MayGoDuringWalk()) {
        // The pose so far is copied before the node is pointed at the cue's own buffer, or it
        // would be left behind.
        Buffer::Copy(handler, *own, *node.mpBuffer);
        node.mpBuffer = own;
    }
    node.mfTimeStep = overflow;
    node.mucState = state;
    // The step is now the exact overflow, not a measured time, so the flag is off for this run and
    // is put back afterwards.
    node.muiUpdateFlags &= ~ANUpdateNode::kUpdateMeasuredTime;
    Update(handler, update, node, state, true);
    if (node.mucState == ANUpdateNode::kStateIgnored) {
        // The node already had a part in this update, so it stays needed even if the remainder
        // gives nothing.
        node.mucState = ANUpdateNode::kStateNeeded;
    } else if (!HasSubTree(mpSlot)) {
        // The finished slot may have had a sub-tree; the node has to become a plain cue job again,
        // with no results of its own.
        node.muiJob = (node.muiJob & ~ANUpdateNode::kJobKindMask) | ANUpdateNode::kJobCue;
        node.muiResultCount = 0;
    }
    if (measured)
        node.muiUpdateFlags |= ANUpdateNode::kUpdateMeasuredTime;
}

// Restarts the slot with its own parameters, from time 0 and without a transition. It goes
// straight to PlayNewAnim, so the cue's followers, source and resource stay as they are.
int ANAnimCue::UpdateLoop(ANAnimationHandler& handler)
{
    AnimCuePlayParams params;
    params.muiCue = HandleOf(mpCueResource);
    mpSlot->GetParams(params);
    params.mfStartTime = 0.0f;
    params.mucTransition = 0;
    params.mfTransitionTime = 0.0f;
    params.muiFlags &= ~AnimCueParams::kSameIndex;
    AnimPlayInfo info(true);
    if (!info.ValidateAnimCue(handler, this, &params))
        return 0;
    return PlayNewAnim(handler, info);
}

int ANAnimCue::UpdateNotifyEnd(ANAnimationHandler& handler, ANTree* tree)
{
    AnimCueEnd_MsgData message;
    message.muiCue = HandleOf(mpCueResource);
    mpSlot->GetParams(message);
    message.mfStartTime = 0.0f;
    message.muiCueName = muiName;
    const RZAnimTree* treeResource = tree != nullptr ? tree->GetResource() : nullptr;
    message.muiTreeName = treeResource != nullptr ? treeResource->GetNameCRC() : 0;
    message.muiEndedAnim = GetPlayingAnim();
    // Cleared before the message goes out, so this play does not report its end a second time.
    mpSlot->muiFlags &= ~AnimCueParams::kNotifyEnd;
    handler.SendMessage(kMsgCueEnd, &message);
    // The receiver answers by writing the next cue into the message; left alone, it means nothing
    // follows.
    if (message.muiNextCue == kNoResourceHandle)
        return 0;
    message.mucTransition = AnimCueParams::EndedTransition(message.mucTransition);
    // The message doubles as the play parameters, so the answer moves to the field that Play
    // reads.
    message.muiCue = message.muiNextCue;
    return Play(handler, tree, &message, 1, false);
}

// Ends a transition by moving what its destination cue plays up into this cue. Returns 1 even when
// the destination turned out to be empty.
int ANAnimCue::UpdateStopTransition(ANAnimationHandler& handler, ANTree* tree)
{
    ANAnimCue* inner = GetInnerCue();
    if (inner == nullptr)
        return 0;
    ANTransitionInfo info;
    // Must precede the Stop, which lets go of the transition slot and with it the tree that holds
    // the inner cue.
    inner->DetachTransitionInfo(handler, info, false);
    Stop(handler, false);
    AttachTransitionInfo(handler, info);
    if (mpSlot == nullptr)
        return 1;
    mpSlot->mucState = ANAnimSlot::kStatePlaying;
    if (mpSlot->muiFlags & AnimCueParams::kStopTransitionMsg) {
        AnimCueStopTransition_MsgData message;
        message.muiCueName = muiName;
        const RZAnimTree* treeResource = tree != nullptr ? tree->GetResource() : nullptr;
        message.muiTreeName = treeResource != nullptr ? treeResource->GetNameCRC() : 0;
        message.muiCue = HandleOf(mpCueResource);
        message.muiFlags = mpSlot->muiFlags;
        handler.SendMessage(kMsgStopTransition, &message);
    }
    return 1;
}

int ANAnimCue::UpdateBSphere(ANAnimationHandler& handler, BUSphere& sphere)
{
    return mpSlot != nullptr ? mpSlot->UpdateBSphere(handler, sphere) : 0;
}

ANAnimBuffer* ANAnimCue::GetUpdateBuffer(ANAnimationHandler& handler, ANBufferSizes& sizes)
{
    return mBuffer.GetUpdateBuffer(handler, this, sizes, false);
}

// A cue that has a slot but no buffer leaves out untouched; CopyCurrentBuffer_HACK fills it with
// the current bone positions in that case.
void ANAnimCue::CopyCurrentBuffer(ANAnimationHandler& handler, ANAnimBuffer* out)
{
    if (mBuffer.GetBuffer() != nullptr)
        ANJobsBlend::Replace(*out, *mBuffer.GetBuffer());
    else if (mpSlot == nullptr)
        ANUtils::FillBufferWithCurrentBonePos(handler, *out);
}

void ANAnimCue::CopyCurrentBuffer_HACK(ANAnimationHandler& handler, ANAnimBuffer* out)
{
    if (mBuffer.GetBuffer() != nullptr)
        ANJobsBlend::Replace(*out, *mBuffer.GetBuffer());
    else
        ANUtils::FillBufferWithCurrentBonePos(handler, *out);
}

// The destination cue inside a running transition, or null. The getters below use it to answer for
// the animation being faded to.
ANAnimCue* ANAnimCue::GetInnerCue() const
{
    if (mpSlot == nullptr || !mpSlot->IsTransition())
        return nullptr;
    const ANTree* tree = static_cast<const ANAnimationTree*>(mpSlot)->GetTree();
    return tree != nullptr ? tree->AnimCueGet(ANAnimationTrans::kDestinationCue) : nullptr;
}

// Gives 0 when no transition is running, not the cue's own time.
float ANAnimCue::InTransitionGetTime() const
{
    const ANAnimCue* inner = GetInnerCue();
    return inner != nullptr && inner->mpSlot != nullptr ? inner->mpSlot->mfTime : 0.0f;
}

// Starting a transition releases this cue's own resource, so the search goes on in the destination
// cue, which may itself be in transition.
RZResource* ANAnimCue::GetResource() const
{
    if (mpCueResource != nullptr)
        return mpCueResource;
    const ANAnimCue* inner = GetInnerCue();
    return inner != nullptr ? inner->GetResource() : nullptr;
}

// An idle cue reports neutral values, full weight with no transition and no flags, and still
// returns 1.
int ANAnimCue::GetParams(AnimCueParams& params) const
{
    params.muiCue = HandleOf(mpCueResource);
    if (mpSlot != nullptr) {
        mpSlot->GetParams(params);
        return 1;
    }
    params.mfWeight = 1.0f;
    params.mfTransitionTime = 0.0f;
    params.mucTransition = 0;
    params.muiFlags = 0;
    return 1;
}

RZResource* ANAnimCue::GetPlayingAnimRes() const
{
    const ANAnimCue* inner = GetInnerCue();
    if (inner != nullptr)
        return inner->GetPlayingAnimRes();
    return mpSlot != nullptr && !mpSlot->IsTransition() ? mpSlot->GetResource() : nullptr;
}

uint32_t ANAnimCue::GetPlayingAnim() const
{
    return HandleOf(GetPlayingAnimRes());
}

// Without a cue resource the playing animation's own handle is given, so a result other than
// kNoResourceHandle is not necessarily a cue's.
uint32_t ANAnimCue::GetPlayingCue() const
{
    if (mpCueResource != nullptr)
        return mpCueResource->GetHandle();
    const ANAnimCue* inner = GetInnerCue();
    if (inner != nullptr)
        return inner->GetPlayingCue();
    return mpSlot != nullptr && !mpSlot->IsTransition() ? HandleOf(mpSlot->GetResource()) : kNoResourceHandle;
}

bool ANAnimCue::IsLeftBranchNeeded() const
{
    return IsProcedural(mpSlot);
}

// Does nothing unless a procedural is playing; the cast relies on that test.
void ANAnimCue::AnimProcUpdateTarget(ANAnimationHandler& handler, ANTree*, const AnimCueParams* params,
                                     unsigned int count)
{
    if (IsProcedural(mpSlot))
        static_cast<ANProcedural*>(mpSlot)->UpdateTarget(handler, params, count);
}

// Runs one update of this cue outside any tree, at full weight and with a time step of 0, to get
// its pose into buffer.
void ANAnimCue::SimulateUpdate(ANAnimationHandler& handler, ANAnimBuffer* buffer)
{
    ANBuffersInfo info;
    info.Init(handler);
    {
        // The inner block ends the stack's life before info is terminated, since the stack holds a
        // pointer to it.
        ANTreeUpdate stack(0.0f, &info);
        ANUpdateNode* node = stack.PushUpdateNode(this);
        if (node != nullptr) {
            node->mucState = ANUpdateNode::kStateNeeded;
            node->mfWeight = 1.0f;
            node->mfMoveWeight = 1.0f;
            node->mpBuffer = buffer;
            node->mpCue = this;
            Update(handler, stack, *node, ANUpdateNode::kStateNeeded, true);
        }
    }
    info.Terminate(handler);
}

// Gives the destination's handle during a transition, and -1 for an idle cue.
int ANAnimCue::TreeGetHandle() const
{
    const ANAnimCue* inner = GetInnerCue();
    if (inner != nullptr)
        return inner->TreeGetHandle();
    return mpSlot != nullptr ? mpSlot->GetTreeHandle() : -1;
}

// Differs from Play only in how the request is validated; the fade, the fallback and the cleanup
// are those of PlayChecked.
int ANAnimCue::PlayCutScene(ANAnimationHandler& handler, const AnimCuePlayParams& params)
{
    AnimPlayInfo info;
    if (!info.ValidateCutscene(handler, params))
        return 0;
    return PlayChecked(handler, info);
}
