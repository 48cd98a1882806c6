/*
 * Finds the buffer a tree-walk node writes its pose to and undoes any loan when the scope ends.
 * The Init methods try existing buffers first and fall back to TakeBuffer, which prefers the
 * update's work buffers over the heap. What was taken is noted in flags, and Terminate reads them
 * to decide what to return. Work buffers are given back by count alone, so auto buffers must end
 * in the reverse order of their Init calls.
 */
#include "Engine/Animation/Utils/ANAutoBuffer.h"

#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANBuffersInfo.h"
#include "Engine/Animation/Utils/Buffer.h"

ANAnimBuffer* ANAutoBuffer::InitFromAnimCue(ANAnimationHandler& handler, ANBuffersInfo& info, ANUpdateNode& node,
                                            ANAnimCue* cue, ANAnimBuffer* given)
{
    mpInfo = &info;
    mpCue = cue;
    mucOwns = 0;
    mucCounted = 0;
    mpBuffer = node.mpBuffer;
    if (mpBuffer == nullptr)
        mpBuffer = cue->GetUpdateBuffer(handler, info.mSizes);
    // A slot's buffer that may go with its slot in this walk is not
    // borrowed: the node writes a buffer of its own.
    if (mpBuffer != nullptr && mpBuffer == cue->GetBuffer().GetBuffer() && cue->GetBuffer().MayGoDuringWalk())
        mpBuffer = nullptr;
    // mucOwns is still 0 here, so Terminate leaves this buffer and the cue's link to it alone.
    if (mpBuffer != nullptr)
        return mpBuffer;
    // Lent to the cue for this update.
    if (given != nullptr) {
        // Owned but not counted: Terminate unlinks it from the cue without lowering the
        // work-buffer count.
        mucOwns = 1;
        mpBuffer = given;
    } else {
        TakeBuffer(handler, info);
    }
    if (mpBuffer != nullptr)
        cue->GetBuffer().SetWorkBuffer(mpBuffer);
    return mpBuffer;
}

ANAnimBuffer* ANAutoBuffer::InitFromBlender(ANAnimationHandler& handler, ANBuffersInfo& info, ANUpdateNode& node,
                                            ANBlender* blender)
{
    mpInfo = &info;
    mpBlender = blender;
    mpCue = nullptr;
    if (node.mpBuffer != nullptr) {
        mpBuffer = node.mpBuffer;
        return mpBuffer;
    }
    return TakeBuffer(handler, info);
}

ANAnimBuffer* ANAutoBuffer::TakeBuffer(ANAnimationHandler& handler, ANBuffersInfo& info)
{
    // Set even if both sources fail; Terminate then finds neither mucCounted nor mucHeap set by
    // this call and has no buffer to return.
    mucOwns = 1;
    mpBuffer = info.TakeWorkBuffer();
    if (mpBuffer != nullptr) {
        mucCounted = 1;
        return mpBuffer;
    }
    // No work buffer left for this walk: a heap buffer stands in until the end.
    mpBuffer = Buffer::GetBufferFromMemory(handler, false, info.mSizes);
    mucHeap = mpBuffer != nullptr ? 1 : 0;
    return mpBuffer;
}

ANAnimBuffer* ANAutoBuffer::VerifyBlenderBuffer(ANAnimationHandler&, ANBuffersInfo& info, ANUpdateNode& node)
{
    mpInfo = &info;
    mpBlender = node.mpBlender;
    mpCue = nullptr;
    mucOwns = 0;
    mucCounted = 0;
    mpBuffer = node.mpBuffer;
    return mpBuffer;
}

void ANAutoBuffer::Terminate()
{
    if (mucOwns == 0)
        return;
    if (mucCounted != 0)
        mpInfo->GiveBackWorkBuffer();
    else if (mucHeap != 0)
        Buffer::ReleaseBuffer(mpBuffer);
    // The cue must forget the lent buffer, or its next GetUpdateBuffer would return one that is no
    // longer lent to it.
    if (mpCue != nullptr)
        mpCue->GetBuffer().ReleaseWorkBuffer(mpCue);
    mucOwns = 0;
    mucCounted = 0;
    mucHeap = 0;
    mpBuffer = nullptr;
    mpCue = nullptr;
}
