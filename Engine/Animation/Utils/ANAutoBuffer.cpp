#include "Engine/Animation/Utils/ANAutoBuffer.h"

#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANBuffersInfo.h"
#include "Engine/Animation/Utils/Buffer.h"

ANAnimBuffer* ANAutoBuffer::InitFromBlender(ANAnimationHandler& handler, ANBuffersInfo& info, ANUpdateNode& node,
                                            ANBlender* blender)
{
    mpInfo = &info;
    mpBlender = blender;
    if (node.mpBuffer != nullptr) {
        mpBuffer = node.mpBuffer;
        return mpBuffer;
    }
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
