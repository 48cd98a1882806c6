/*
 * Tracks which buffer a cue writes to and who is responsible for it. The pointer is in one of
 * three states: owned, borrowed from a slot (mpLender set) or lent for one update (kFlagWorkLent
 * set). GetUpdateBuffer picks or borrows one, SetWorkBuffer and ReleaseWorkBuffer bracket a loan,
 * and only an owned buffer is ever freed here.
 */
#include "Engine/Animation/Utils/ANBufferAnimCue.h"

#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/Buffer.h"

ANBufferAnimCue::~ANBufferAnimCue()
{
    if (IsOwned())
        Buffer::ReleaseBuffer(mpBuffer);
}

bool ANBufferAnimCue::IsOwned() const
{
    // All the conditions are needed: a lent or borrowed block could itself carry kMemoryCue, and
    // freeing it here would take it from its real holder.
    return mpBuffer != nullptr && mpLender == nullptr && (muiFlags & kFlagWorkLent) == 0 &&
           (mpBuffer->muiMemory & ANAnimBuffer::kMemoryCue) != 0;
}

bool ANBufferAnimCue::MayGoDuringWalk() const
{
    return mpLender != nullptr && (gpAnimationMgrPtr == nullptr || !gpAnimationMgrPtr->IsInUpdate());
}

// Only the pointer is forgotten: a borrowed buffer may already be gone
// with its slot.
void ANBufferAnimCue::Drop()
{
    mpBuffer = nullptr;
    mpLender = nullptr;
    muiFlags &= ~kFlagWorkLent;
}

ANAnimBuffer* ANBufferAnimCue::GetUpdateBuffer(ANAnimationHandler& handler, ANAnimCue* cue, ANBufferSizes&, bool)
{
    const ANAnimSlot* slot = cue->mpSlot;
    if (slot != nullptr && (slot->muiFlags & AnimCueParams::kKeepBuffer))
        return GetSyncSourceBuffer(handler, cue);
    if (mpBuffer != nullptr) {
        // A buffer borrowed from a slot the cue no longer has fails these tests and is dropped, so
        // the current slot is asked again.
        if (IsOwned() || (muiFlags & kFlagWorkLent) || (mpLender != nullptr && mpLender == slot))
            return mpBuffer;
        Drop();
    }
    if (slot == nullptr)
        return nullptr;
    mpBuffer = cue->mpSlot->GetLentBuffer(handler);
    mpLender = mpBuffer != nullptr ? slot : nullptr;
    return mpBuffer;
}

ANAnimBuffer* ANBufferAnimCue::GetSyncSourceBuffer(ANAnimationHandler& handler, ANAnimCue*)
{
    if (IsOwned()) {
        // Remembers whether the pose was already kept before this request, so that ReleaseBuffer
        // clears the mark only if this request set it.
        if (mpBuffer->muiMemory & ANAnimBuffer::kMemoryKept) {
            muiFlags |= kFlagWasKept;
        } else {
            mpBuffer->muiMemory |= ANAnimBuffer::kMemoryKept;
            muiFlags &= ~kFlagWasKept;
        }
        return mpBuffer;
    }
    Drop();
    mpBuffer = Buffer::GetBufferFromMemory(handler, true);
    if (mpBuffer != nullptr)
        mpBuffer->muiMemory |= ANAnimBuffer::kMemoryCue;
    return mpBuffer;
}

void ANBufferAnimCue::SetWorkBuffer(ANAnimBuffer* buffer)
{
    // The old pointer is overwritten without being freed, so the cue must not own a buffer at this
    // point.
    mpBuffer = buffer;
    mpLender = nullptr;
    muiFlags |= kFlagWorkLent;
}

void ANBufferAnimCue::ReleaseWorkBuffer(ANAnimCue*)
{
    // Without a loan the pointer may be an owned or borrowed buffer, which has to survive this
    // call.
    if ((muiFlags & kFlagWorkLent) == 0)
        return;
    mpBuffer = nullptr;
    muiFlags &= ~kFlagWorkLent;
}

void ANBufferAnimCue::ReleaseBuffer(ANAnimationHandler&, ANAnimCue*)
{
    if (mpBuffer == nullptr || (muiFlags & kFlagWorkLent))
        return;
    if (!IsOwned()) {
        Drop();
        return;
    }
    if ((muiFlags & kFlagWasKept) == 0)
        mpBuffer->muiMemory &= ~ANAnimBuffer::kMemoryKept;
}
