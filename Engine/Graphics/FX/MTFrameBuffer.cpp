/*
 * Keeps trail frames in a fixed ring that is also a doubly linked chain from newest to oldest.
 * AllocFrames must succeed before AddFrame, which recycles the slot after the newest and repairs
 * the links around it.
 */
#include "Engine/Graphics/FX/MTFrameBuffer.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"

bool MTFrameBuffer::AllocFrames(uint32_t n)
{
    FreeFrames();
    if (n == 0)
        return false;
    mpFrames = new (std::nothrow) GRMotionTrailFrame[n];
    if (mpFrames == nullptr)
        return false;
    muiCapacity = n;
    Clear();
    return true;
}

void MTFrameBuffer::FreeFrames()
{
    delete[] mpFrames;
    mpFrames = nullptr;
    muiCapacity = 0;
    muiNewest = 0;
    muiLiveCount = 0;
}

void MTFrameBuffer::Clear()
{
    for (uint32_t i = 0; i < muiCapacity; ++i)
        mpFrames[i] = GRMotionTrailFrame{};
    muiNewest = 0;
    muiLiveCount = 0;
}

GRMotionTrailFrame* MTFrameBuffer::AddFrame(uint32_t& vertexCount, uint32_t k)
{
    BU_ASSERT(mpFrames != nullptr && muiCapacity != 0, "a trail frame added without frames");
    GRMotionTrailFrame* previous = &mpFrames[muiNewest];
    // With capacity 4, index 3 wraps to 0. After Clear the first frame lands at index 1, linked to
    // the cleared frame 0.
    muiNewest = (muiNewest + 1) % muiCapacity;
    GRMotionTrailFrame* frame = &mpFrames[muiNewest];
    const bool alone = previous == frame;
    // The oldest frame is overwritten: its newer neighbour ends the chain.
    if (!alone && frame->newer != nullptr)
        frame->newer->older = nullptr;
    // Read before the reset below wipes the frame; reusing a live frame leaves both counts as they
    // are.
    if (!frame->IsLive()) {
        ++muiLiveCount;
        vertexCount += k;
    }
    *frame = GRMotionTrailFrame{};
    frame->older = alone ? nullptr : previous;
    if (!alone)
        previous->newer = frame;
    return frame;
}
