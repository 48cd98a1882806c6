// The frames of a motion trail, allocated once per capacity and reused as a
// ring: adding a frame past the capacity drops the oldest one.
#pragma once

#include <cstdint>

#include "Engine/Graphics/FX/GRMotionTrailFrame.h"

class MTFrameBuffer {
public:
    MTFrameBuffer() = default;
    ~MTFrameBuffer() { FreeFrames(); }
    MTFrameBuffer(const MTFrameBuffer&) = delete;
    MTFrameBuffer& operator=(const MTFrameBuffer&) = delete;

    // Replaces the frames by n cleared ones; false (and no frames) when the
    // memory cannot be had.
    bool AllocFrames(uint32_t n);
    void FreeFrames();
    // Advances the newest index and links the new newest frame; a frame
    // that was not live adds one to the live count and k to vertexCount.
    GRMotionTrailFrame* AddFrame(uint32_t& vertexCount, uint32_t k);
    // Clears every frame and the counts, keeping the memory.
    void Clear();

    GRMotionTrailFrame* GetFrames() const { return mpFrames; }
    GRMotionTrailFrame* GetNewest() const { return mpFrames != nullptr ? &mpFrames[muiNewest] : nullptr; }
    uint32_t GetNewestIndex() const { return muiNewest; }
    uint32_t GetCapacity() const { return muiCapacity; }
    uint32_t GetLiveCount() const { return muiLiveCount; }
    void SetLiveCount(uint32_t count) { muiLiveCount = count; }
    uint32_t IndexOf(const GRMotionTrailFrame* frame) const { return uint32_t(frame - mpFrames); }

private:
    GRMotionTrailFrame* mpFrames = nullptr;
    uint32_t muiNewest = 0;
    uint32_t muiCapacity = 0;
    uint32_t muiLiveCount = 0;
};
