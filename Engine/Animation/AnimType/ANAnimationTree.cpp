/*
 * Plays an animation tree resource as one slot by playing the animations of its cues. Play swaps
 * the resource and calls InitTree, which starts the cues and works out mfDuration from them, while
 * a loop replay just sets the time of the tree already built. Update does no work of its own and
 * returns 0. Stop and the destructor both go through ReleaseTree, which stops the cues before it
 * deletes the tree.
 */
#include "Engine/Animation/AnimType/ANAnimationTree.h"

#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANTreeAnim.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZAnimationCue.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<ANAnimationTree, 16> ANAnimationTree::sPool;

ANAnimationTree::ANAnimationTree(ANAnimationHandler& handler) : ANAnimSlot(ANIMTYPE_TREE), mpHandler(&handler)
{
    mpTree = new ANTreeAnim(this);
    if (mpTree != nullptr)
        ANAnimationMgr::TreeRegister(mpTree);
}

// Leaves mpTree to the derived type, which creates and registers its own, as ANAnimationTrans
// does.
ANAnimationTree::ANAnimationTree(ANAnimationHandler& handler, AnimationType_e type)
    : ANAnimSlot(type), mpHandler(&handler)
{
}

ANAnimationTree::~ANAnimationTree()
{
    ReleaseTree(*mpHandler);
}

void ANAnimationTree::Play(ANAnimationHandler& handler, AnimPlayInfo& info)
{
    if (info.mbLoopReplay) {
        // Nothing adopts the animation on a replay, so a reference that was handed over with the
        // info is released here to keep the count balanced.
        if (!info.mbOwns && info.mpAnimation != nullptr)
            info.mpAnimation->Release();
        SetTime(info.mfStartTime);
    } else {
        if (GetResource() != nullptr && gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->ReleaseDiscardableData(GetResource(), false);
        if (info.mbOwns)
            SetResource(info.mpAnimation);
        else
            AdoptResource(info.mpAnimation);
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->AcquireDiscardableData(GetResource(), RZ_DISCARDABLE_PRIORITY_LOW, false);
        InitTree(handler);
    }
    ANAnimSlot::Play(handler, info);
}

void ANAnimationTree::InitTree(ANAnimationHandler& handler)
{
    mfDuration = 0.0f;
    auto* resource = static_cast<RZAnimTree*>(GetResource());
    if (mpTree == nullptr || resource == nullptr || !mpTree->InitializeFromResource(handler, resource))
        return;
    bool fixed = false;
    for (unsigned int i = 0; i < resource->GetCueCount(); ++i) {
        const RZAnimationCue* cueResource = resource->GetCueResource(i);
        ANAnimCue* cue = mpTree->AnimCueGet(i);
        if (cueResource == nullptr || cue == nullptr)
            continue;
        const uint32_t cueFlags = resource->GetCues()[i].muiFlags;
        AnimCuePlayParams params;
        params.muiFlags = (cueFlags & RZAnimTree::kCueHold) ? AnimCueParams::kHold : 0;
        // Assigned, not added: a cue flagged as both hold and loop plays as a loop.
        if (cueFlags & RZAnimTree::kCueLoop)
            params.muiFlags = AnimCueParams::kLoop;
        params.muiCue = cueResource->GetHandle();
        if (cue->Play(handler, mpTree, &params, 1, true) == 0)
            continue;
        cue->muiFlags = (cue->muiFlags & ~ANNode::kUnused) | ANNode::kOn;
        if (cueFlags & RZAnimTree::kCueNoMove)
            cue->muiFlags &= ~(ANNode::kMove | ANNode::kUnused);
        else
            cue->muiFlags |= ANNode::kMove;
        TakeCueDuration(i, fixed);
    }
    if (mfDuration <= 0.0f)
        mfDuration = ANValidation::kEndlessDuration;
}

// The first cue with kCueGivesDuration fixes the tree's duration and later cues no longer change
// it. Without one the longest cue counts, a loop being endless. Cues of 3 and 2 give 3, but 2 if
// the second one has the flag.
void ANAnimationTree::TakeCueDuration(unsigned int index, bool& fixed)
{
    const uint32_t cueFlags = mpTree->GetResource()->GetCues()[index].muiFlags;
    const ANAnimSlot* slot = mpTree->AnimCueGet(index)->mpSlot;
    float duration = slot != nullptr ? slot->GetDuration() : 0.0f;
    if ((cueFlags & RZAnimTree::kCueLoop) && (cueFlags & RZAnimTree::kCueGivesDuration) == 0)
        duration = ANValidation::kEndlessDuration;
    if (cueFlags & RZAnimTree::kCueGivesDuration) {
        if (!fixed)
            mfDuration = duration;
        fixed = true;
        return;
    }
    if (!fixed && duration > mfDuration)
        mfDuration = duration;
}

void ANAnimationTree::Stop(ANAnimationHandler& handler)
{
    ReleaseTree(handler);
    ANAnimSlot::Stop(handler);
}

// Can run twice, as the destructor calls it after a Stop too: the resource and the tree are null
// by then, so the second call finds nothing to release.
void ANAnimationTree::ReleaseTree(ANAnimationHandler& handler)
{
    if (mpTree != nullptr) {
        for (unsigned int i = 0; i < mpTree->GetCueCount(); ++i)
            mpTree->AnimCueGet(i)->Stop(handler, true);
    }
    RZResource* resource = GetResource();
    // ANAnimationTrans takes its built-in tree without acquiring discardable data, so there is
    // none to give back for it.
    const bool builtIn = gpAnimationMgrPtr != nullptr && resource != nullptr &&
                         (resource == gpAnimationMgrPtr->GetDefaultTree(0) ||
                          resource == gpAnimationMgrPtr->GetDefaultTree(1));
    if (resource != nullptr && !builtIn && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(resource, false);
    SetResource(nullptr);
    if (mpTree == nullptr)
        return;
    mpTree->Terminate(handler);
    delete mpTree;
    mpTree = nullptr;
}

int ANAnimationTree::Update(ANAnimationHandler&, ANUpdateNode&)
{
    return 0;
}

int ANAnimationTree::UpdateBSphere(ANAnimationHandler& handler, BUSphere& sphere)
{
    if (mpTree == nullptr)
        return 0;
    // The first cue that returns a nonzero result decides the sphere; the later ones are not
    // asked.
    for (unsigned int i = 0; i < mpTree->GetCueCount(); ++i) {
        if (mpTree->AnimCueGet(i)->UpdateBSphere(handler, sphere) != 0)
            return 1;
    }
    return 0;
}

float ANAnimationTree::GetDuration() const
{
    // mfDuration keeps its last value after ReleaseTree, so the resource test is what makes a
    // released slot report 0.
    return GetResource() != nullptr ? mfDuration : 0.0f;
}

ANAnimBuffer* ANAnimationTree::GetLentBuffer(ANAnimationHandler& handler)
{
    return mpTree != nullptr ? mpTree->GetBuffer(handler) : nullptr;
}

int ANAnimationTree::GetTreeHandle() const
{
    return mpTree != nullptr ? static_cast<int>(mpTree->muiHandle) : -1;
}

void ANAnimationTree::SetTreeTime(float t)
{
    if (mpTree == nullptr)
        return;
    // The slots get the same time, without scaling to their own lengths.
    for (unsigned int i = 0; i < mpTree->GetCueCount(); ++i) {
        ANAnimSlot* slot = mpTree->AnimCueGet(i)->mpSlot;
        if (slot != nullptr)
            slot->SetTime(t);
    }
}
