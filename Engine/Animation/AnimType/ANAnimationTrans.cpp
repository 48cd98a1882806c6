/*
 * Blends a cue from what it showed before to a newly requested animation inside a small tree of
 * two cues. PlayTransition fills the source cue, by moving a running slot's content over or by
 * freezing a pose, then plays the destination, and PrepareTree sets the cue states and starts the
 * blender's fade. PlayProceduralTransition does the same for a source that is already in place.
 * When the old slot was tied to a bone, KeepAnchorInPlace moves the object so that this bone does
 * not jump. The play methods use the tree directly, so IsUsable has to hold first.
 */
#include "Engine/Animation/AnimType/ANAnimationTrans.h"

#include <new>

#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANTransitionInfo.h"
#include "Engine/Animation/TreeStruct/ANTreeUtil.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZHierarchy.h"

BUPool<ANAnimationTrans, 16> ANAnimationTrans::sPool;

namespace {

// A destination that would end within the transition ends it this much earlier.
constexpr float kEndMargin = 0.0001f;
constexpr unsigned int kBothChildren = 0x3;
constexpr uint32_t kMoveChildrenBits = 0x3;
constexpr uint8_t kRootBoneBit = 0x1;
constexpr unsigned int kRootBone = 0;
// Marks of the anchor's chain: an ancestor of the anchor, another child of one.
constexpr uint32_t kMarkAncestor = 0x1;
constexpr uint32_t kMarkSideBranch = 0x2;

// The parent of a bone, or a value past the skeleton at a root.
unsigned int ParentOf(const CMHierarchyNode* nodes, unsigned int bone)
{
    return nodes[bone].muiParent;
}

// Walks from the anchor's parent up to a root. The anchor itself stays unmarked: with parents 5 to
// 3 to 1 to 0 and anchor 5, bones 3, 1 and 0 are marked. The array is cleared first, as the loop
// test and ChainMatrices both read it.
void MarkAncestors(const CMHierarchyNode* nodes, unsigned int bones, unsigned int anchor, uint32_t* marks)
{
    for (unsigned int bone = 0; bone < bones; ++bone)
        marks[bone] = 0;
    // A bone met twice ends the walk: a hierarchy read from a package may loop.
    for (unsigned int a = ParentOf(nodes, anchor); a < bones && (marks[a] & kMarkAncestor) == 0;
         a = ParentOf(nodes, a))
        marks[a] |= kMarkAncestor;
}

// The anchor's matrix in the space the object is placed in, as the bones stand.
BUMatrix AnchorPlacement(const ANAnimationHandler& handler, const CMHierarchyNode* nodes, unsigned int anchor)
{
    const BUFrame* frames = handler.GetFrames();
    BUMatrix objectSpace = frames[anchor].mLocal;
    const unsigned int parent = ParentOf(nodes, anchor);
    if (parent < handler.GetBoneCount())
        frames[anchor].mLocal.Multiply(objectSpace, frames[parent].mWorld);
    BUMatrix placed;
    objectSpace.Multiply(placed, handler.GetObject()->localMatrix);
    return placed;
}

// Placed matrices of the pose for the root and the anchor's chain: its
// ancestors and their other children, which are marked as such.
void ChainMatrices(ANAnimationHandler& handler, const ANAnimBuffer& pose, const BUMatrix& placement,
                   unsigned int anchor, uint32_t* marks, BUMatrix* placed)
{
    const CMHierarchyNode* nodes = handler.GetHierarchy()->GetNodes();
    const unsigned int bones = handler.GetBoneCount();
    BUMatrix local;
    ANUtils::GetLocalMatrix(handler, pose, kRootBone, &local);
    local.Multiply(placed[kRootBone], placement);
    // One ascending pass is enough as long as a parent's index is lower than its child's, since
    // placed[parent] has to be filled before the child is reached.
    for (unsigned int bone = kRootBone + 1; bone < bones; ++bone) {
        const unsigned int parent = ParentOf(nodes, bone);
        if (parent >= bones)
            continue;
        // Just the direct children of ancestors get this mark. If bone 3 is an ancestor of anchor
        // 5 and also has child 4, bone 4 is marked, while the children of 4 and the anchor are
        // left out and get no entry in placed.
        if ((marks[parent] & kMarkAncestor) != 0 && bone != anchor)
            marks[bone] |= kMarkSideBranch;
        if (marks[bone] == 0)
            continue;
        ANUtils::GetLocalMatrix(handler, pose, bone, &local);
        local.Multiply(placed[bone], placed[parent]);
    }
}

void WriteBone(ANAnimBuffer& pose, unsigned int bone, const BUMatrix& matrix)
{
    ANUtils::TransformsFromMatrix(matrix, pose.mpTransforms[bone]);
    pose.SetChanged(bone);
    if (bone < pose.muiFirstChanged)
        pose.muiFirstChanged = bone;
    if (bone > pose.muiLastChanged)
        pose.muiLastChanged = bone;
}

// The held pose takes the chain's matrices, each relative to its parent,
// the root relative to the object's new placement.
void WriteChain(ANAnimationHandler& handler, ANAnimBuffer& held, const uint32_t* marks, const BUMatrix* placed,
                const BUMatrix& placementInverse, BUMatrix* inverses)
{
    const CMHierarchyNode* nodes = handler.GetHierarchy()->GetNodes();
    // The smaller count keeps the writes inside the pose when it has fewer bones than the handler.
    const unsigned int bones = handler.GetBoneCount() < held.muiBoneCount ? handler.GetBoneCount() : held.muiBoneCount;
    BUMatrix relative;
    placed[kRootBone].Multiply(relative, placementInverse);
    WriteBone(held, kRootBone, relative);
    held.muiState = ANAnimBuffer::kStateWritten;
    placed[kRootBone].Invert(inverses[kRootBone]);
    for (unsigned int bone = kRootBone + 1; bone < bones; ++bone) {
        const unsigned int parent = ParentOf(nodes, bone);
        if (marks[bone] == 0 || parent >= bones)
            continue;
        placed[bone].Invert(inverses[bone]);
        // Multiplying by the parent's inverse takes the parent's matrix back out of the placed
        // one. That inverse was stored when the parent was visited, so this pass too relies on
        // parents coming before children.
        placed[bone].Multiply(relative, inverses[parent]);
        WriteBone(held, bone, relative);
    }
}

} // namespace

// The base constructor used here builds no tree, so one is made from built-in tree 0. When that is
// not to be had nothing is built, and IsUsable is what tells the caller.
ANAnimationTrans::ANAnimationTrans(ANAnimationHandler& handler, AnimationType_e type)
    : ANAnimationTree(handler, type)
{
    RZAnimTree* builtIn = gpAnimationMgrPtr != nullptr ? gpAnimationMgrPtr->GetDefaultTree(0) : nullptr;
    if (builtIn == nullptr)
        return;
    SetResource(builtIn);
    mpTree = new ANTreeUtil;
    if (mpTree == nullptr)
        return;
    ANAnimationMgr::TreeRegister(mpTree);
    mpTree->InitializeFromResource(handler, builtIn);
}

bool ANAnimationTrans::IsUsable() const
{
    return mpTree != nullptr && mpTree->AnimCueGet(kSourceCue) != nullptr && mpTree->GetRootBlender() != nullptr;
}

void ANAnimationTrans::HoldSource(ANAnimationHandler& handler, const ANAnimBuffer& pose)
{
    ANAnimCue* source = mpTree->AnimCueGet(kSourceCue);
    ANAnimSlot* current = source->mpSlot;
    // A source cue that already holds a static slot has that slot filled again; otherwise a new
    // one is made. If the allocation fails, the cue keeps what it had.
    ANAnimStatic* held = current != nullptr && current->GetType() == ANIMTYPE_STATIC
                             ? static_cast<ANAnimStatic*>(current)
                             : new (std::nothrow) ANAnimStatic;
    if (held == nullptr)
        return;
    held->Init(handler, pose, GetResource());
    source->PlayStaticAnim(handler, held);
}

void ANAnimationTrans::PlayTransition(ANAnimationHandler& handler, AnimPlayInfo& request, ANAnimCue& cue,
                                      ANAnimBuffer* pose)
{
    AnimPlayInfo destination;
    request.SetupTransition(destination);
    ANAnimCue* destinationCue = mpTree->AnimCueGet(kDestinationCue);
    ANAnimCue* sourceCue = mpTree->AnimCueGet(kSourceCue);
    ANAnimBuffer* buffer = mpTree->GetBuffer(handler);
    const bool anchored = cue.mpSlot != nullptr && cue.mpSlot->muiBone != ANAnimSlot::kNoBone;
    // PrepareTree sets mucTransitionType, so a value other than 0 means that a transition was
    // already prepared in this slot.
    if (mucTransitionType != 0) {
        // Interrupted: the blend as it stands becomes the source.
        if (buffer != nullptr)
            HoldSource(handler, *buffer);
    } else {
        // A source tied to a bone is frozen instead of moved, because KeepAnchorInPlace works on a
        // static source. The cue is not detached then, and its slot's bone is read further down.
        if (!anchored && !request.mbCutsceneTransition) {
            // A procedural source now runs inside the transition's tree.
            ANTransitionInfo info;
            cue.DetachTransitionInfo(handler, info, true);
            sourceCue->AttachTransitionInfo(handler, info);
        } else if (buffer != nullptr) {
            ANJobsBlend::ResetUpdate(*buffer);
            cue.CopyCurrentBuffer_HACK(handler, buffer);
            buffer->mpChanged[0] &= static_cast<uint8_t>(~kRootBoneBit);
            HoldSource(handler, *buffer);
        }
        // HoldSource has already read the buffer at this point, so seeding it from pose does not
        // alter the frozen source. The comparisons with pose avoid copying a buffer onto itself.
        if (pose != nullptr && buffer != nullptr && pose != buffer) {
            Buffer::Copy(handler, *buffer, *pose);
            ANAnimBuffer* sourceBuffer = sourceCue->GetBuffer().GetBuffer();
            if (sourceBuffer != nullptr && sourceBuffer != pose)
                Buffer::Copy(handler, *sourceBuffer, *pose);
        }
    }
    const unsigned int anchor = anchored ? cue.mpSlot->muiBone : ANAnimSlot::kNoBone;
    // The destination has to be playing before the next two steps: KeepAnchorInPlace simulates its
    // first update, and PrepareTree reads its slot's time, speed and duration.
    destinationCue->PlayValidated(handler, destination);
    // An anchored source is held.
    if (anchored) {
        // Changed before PrepareTree, which sets the cue states from this type.
        request.mucTransition = AnimCueParams::EndedTransition(request.mucTransition);
        KeepAnchorInPlace(handler, anchor);
    }
    PrepareTree(handler, request);
    ANAnimSlot::Play(handler, request);
}

int ANAnimationTrans::PlayProceduralTransition(ANAnimationHandler& handler, AnimPlayInfo& request)
{
    AnimPlayInfo destination;
    request.SetupTransition(destination);
    if (mpTree->AnimCueGet(kDestinationCue)->PlayValidated(handler, destination) == 0)
        return 0;
    PrepareTree(handler, request);
    ANAnimSlot::Play(handler, request);
    return 1;
}

// Works from the held source and a first pose of the destination, simulated into a temporary
// buffer. It returns without moving anything when the source is not a static slot, so the source
// has to be frozen and the destination played before the call.
void ANAnimationTrans::KeepAnchorInPlace(ANAnimationHandler& handler, unsigned int anchor)
{
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    const unsigned int bones = handler.GetBoneCount();
    ANAnimCue* destinationCue = mpTree->AnimCueGet(kDestinationCue);
    ANAnimSlot* source = mpTree->AnimCueGet(kSourceCue)->mpSlot;
    if (handler.GetObject() == nullptr || handler.GetFrames() == nullptr || hierarchy == nullptr || anchor >= bones ||
        source == nullptr || source->GetType() != ANIMTYPE_STATIC)
        return;
    ANAnimBuffer* held = static_cast<ANAnimStatic*>(source)->GetBuffer();
    ANAnimBuffer* first = held != nullptr ? handler.BufferGetTemp() : nullptr;
    if (first == nullptr)
        return;
    MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
    const unsigned int markBytes = bones * sizeof(uint32_t);
    const unsigned int matrixBytes = bones * sizeof(BUMatrix);
    auto* marks = static_cast<uint32_t*>(work.Get(markBytes));
    auto* placed = static_cast<BUMatrix*>(work.Get(matrixBytes));
    auto* inverses = static_cast<BUMatrix*>(work.Get(matrixBytes));
    if (marks != nullptr && placed != nullptr && inverses != nullptr) {
        const CMHierarchyNode* nodes = hierarchy->GetNodes();
        MarkAncestors(nodes, bones, anchor, marks);
        ANJobsBlend::ResetUpdate(*first);
        destinationCue->SimulateUpdate(handler, first);
        // The object moves so that the first pose's anchor lands on the
        // anchor as it stands.
        BUMatrix anchorInFirst;
        ANUtils::ComputeObjSpaceMatrix(handler, *first, anchor, &anchorInFirst);
        BUMatrix inverseAnchor;
        anchorInFirst.Invert(inverseAnchor);
        BUMatrix placement;
        // Chosen so that the anchor's matrix in the first pose times the placement gives the
        // anchor's present matrix. With plain offsets, an anchor at 2 in the pose and standing at
        // 5 puts the object at 3. AnchorPlacement reads the object's matrix, so this comes before
        // SetPos.
        inverseAnchor.Multiply(placement, AnchorPlacement(handler, nodes, anchor));
        placement.Normalize();
        handler.GetObject()->SetPos(placement, true, true, false);
        BUMatrix placementInverse;
        placement.Invert(placementInverse);
        ChainMatrices(handler, *first, placement, anchor, marks, placed);
        WriteChain(handler, *held, marks, placed, placementInverse, inverses);
    }
    work.Free(matrixBytes, inverses);
    work.Free(matrixBytes, placed);
    work.Free(markBytes, marks);
    handler.BufferReleaseTemp(first);
}

float ANAnimationTrans::ShortenedTime(const ANAnimSlot* destination, float time, uint8_t type)
{
    if (type == kDestinationHeld || type == kBothHeld || destination == nullptr)
        return time;
    const bool waived = destination->IsTransition();
    const bool still = destination->mucState == kStateHeld || destination->mucState == kStateStopped;
    // Looping, holding or motionless destinations keep the requested time. A destination that is
    // itself a transition is still measured against its duration when its state is held or
    // stopped.
    if ((destination->muiFlags & (AnimCueParams::kLoop | AnimCueParams::kHold)) != 0 || (still && !waived))
        return time;
    // The overshoot is in the destination's time: in real time it is that
    // over the speed.
    const float duration = destination->GetDuration();
    // For a duration of 1, a slot at time 0 with speed 2 and a requested time of 1, the end is
    // 2.0002. The overshoot of 1.0002 is 0.5001 in real time, and the result is 0.4998.
    const float end = destination->mfTime + destination->mfSpeed * (time + kEndMargin);
    return end >= duration ? time - (end - duration) / destination->mfSpeed - kEndMargin : time;
}

void ANAnimationTrans::PrepareTree(ANAnimationHandler& handler, AnimPlayInfo& request)
{
    ANAnimCue* destination = mpTree->AnimCueGet(kDestinationCue);
    ANAnimCue* source = mpTree->AnimCueGet(kSourceCue);
    ANBlender* blender = mpTree->GetRootBlender();
    const uint8_t type = request.mucTransition;
    // Reads the destination's state, so it has to run before the states are set below. The result
    // goes back into the request, and the slot's duration and the blender's fade both take it from
    // there, so they have the same length.
    request.mfTransitionTime = ShortenedTime(destination->mpSlot, request.mfTransitionTime, type);
    mfDuration = request.mfTransitionTime;
    mucTransitionType = type;
    destination->muiCueFlags |= ANAnimCue::kFlagNotify;
    source->muiCueFlags &= ~ANAnimCue::kFlagNotify;
    if (type >= kBothPlay && type <= kBothHeld) {
        const bool destinationHeld = type == kDestinationHeld || type == kBothHeld;
        const bool sourceHeld = type == kSourceHeld || type == kBothHeld;
        if (destination->mpSlot != nullptr)
            destination->mpSlot->mucState = destinationHeld ? kStateHeld : kStatePlaying;
        if (source->mpSlot != nullptr)
            source->mpSlot->mucState = sourceHeld ? kStateHeld : kStatePlaying;
    }
    // The two low bits of the transition flags replace the blender's move field; its other mode
    // bits stay.
    blender->muiMode = (blender->muiMode & ~ANBlender::kMoveMask) |
                       ((request.muiTransitionFlags & kMoveChildrenBits) << ANBlender::kMoveShift);
    blender->ApplyMoveChildren();
    blender->SetUpdateChildren(handler, kBothChildren, false);
    // The fade starts on the source alone (weight 1) and ends on the destination.
    blender->SetFadeParameters(1.0f, 1.0f, 0.0f, 0.0f, 0);
    BlenderFadeParams fade;
    fade.mfTarget = 0.0f;
    fade.mfTime = request.mfTransitionTime;
    blender->SetFade(handler, &fade);
}
