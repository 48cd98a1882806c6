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
    mucOwns = 0;
    mucCounted = 0;
    mpBuffer = node.mpBuffer;
    if (mpBuffer == nullptr && cue->mpSlot != nullptr)
        mpBuffer = cue->mpSlot->GetLentBuffer(handler);
    if (mpBuffer == nullptr)
        mpBuffer = given;
    if (mpBuffer != nullptr)
        return mpBuffer;
    return TakeBuffer(handler, info);
}

ANAnimBuffer* ANAutoBuffer::InitFromBlender(ANAnimationHandler& handler, ANBuffersInfo& info, ANUpdateNode& node,
                                            ANBlender* blender)
{
    mpInfo = &info;
    mpBlender = blender;
    if (node.mpBuffer != nullptr) {
        mpBuffer = node.mpBuffer;
        return mpBuffer;
    }
    return TakeBuffer(handler, info);
}

ANAnimBuffer* ANAutoBuffer::TakeBuffer(ANAnimationHandler& handler, ANBuffersInfo& info)
{
    mucOwns = 1;
    mpBuffer = info.TakeWorkBuffer();
    if (mpBuffer != nullptr) {
        mucCounted = 1;
        return mpBuffer;
    }
    // No work buffer left for this walk: a heap buffer stands in until the end.
    mpBuffer = Buffer::GetBufferFromMemory(handler, false, info.mSizes);
    return mpBuffer;
}

ANAnimBuffer* ANAutoBuffer::VerifyBlenderBuffer(ANAnimationHandler&, ANBuffersInfo& info, ANUpdateNode& node)
{
    mpInfo = &info;
    mpBlender = node.mpBlender;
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
    else
        Buffer::ReleaseBuffer(mpBuffer);
    mucOwns = 0;
    mucCounted = 0;
    mpBuffer = nullptr;
}
