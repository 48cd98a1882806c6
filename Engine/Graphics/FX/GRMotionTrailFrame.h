// One frame of a motion trail's ring: its remaining life, texture
// coordinate, state and path length from the newest frame, linked to the
// next older and next newer frame (null at the ends of the chain).
#pragma once

#include <cstdint>

struct alignas(32) GRMotionTrailFrame {
    static constexpr uint32_t kFlagLive = 0x1;
    // The newest frame while its trail is paused: not aged.
    static constexpr uint32_t kFlagHeld = 0x2;
    static constexpr uint32_t kFlagSuperSample = 0x4;
    // Newly added: cleared once its points are set.
    static constexpr uint32_t kFlagNew = 0x8;

    bool IsLive() const { return (flags & kFlagLive) != 0; }
    bool IsKey() const { return (flags & kFlagSuperSample) == 0; }

    float life;
    float u;
    uint32_t flags;
    float length;
    GRMotionTrailFrame* older;
    GRMotionTrailFrame* newer;
};
