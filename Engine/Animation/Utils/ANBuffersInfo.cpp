/*
 * Sets aside a batch of bone buffers from the thread's work buffer for one object update and lends
 * them out as a stack. Init must run before any loan, and each loan must be returned before
 * Terminate releases the batch.
 */
#include "Engine/Animation/Utils/ANBuffersInfo.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"

void ANBuffersInfo::Init(ANAnimationHandler& handler)
{
    Buffer::GetBufferSizes(handler, mSizes);
    const uint32_t fit = MTThreadMgr::GetThreadData()->mWorkBuffer.FreeBytes() / Buffer::Stride(mSizes);
    // Room for 11 buffers gives 8, room for 3 gives 3.
    muiAvailable = fit < kMaxWorkBuffers ? fit : kMaxWorkBuffers;
    muiInUse = 0;
    // With none available, each TakeWorkBuffer call returns null and ANAutoBuffer turns to the
    // heap.
    if (!Buffer::GetBuffersFromWork(handler, mSizes, mapWorkBuffers, muiAvailable))
        muiAvailable = 0;
}

void ANBuffersInfo::Terminate(ANAnimationHandler& handler)
{
    BU_ASSERT(muiInUse == 0, "work buffers still lent when the update ends");
    Buffer::ReleaseBuffersFromWork(handler, mSizes, mapWorkBuffers, muiAvailable);
    muiAvailable = 0;
    muiInUse = 0;
}

ANAnimBuffer* ANBuffersInfo::TakeWorkBuffer()
{
    if (muiInUse >= muiAvailable)
        return nullptr;
    // The count doubles as the index of the next free buffer: with 2 lent, entry 2 goes out next.
    ANAnimBuffer* buffer = mapWorkBuffers[muiInUse++];
    // A buffer used earlier in this update still holds that node's pose.
    if (buffer->IsWritten())
        ANJobsBlend::ResetUpdate(*buffer);
    return buffer;
}

void ANBuffersInfo::GiveBackWorkBuffer()
{
    BU_ASSERT(muiInUse > 0, "work buffer given back with none lent");
    --muiInUse;
}
