// The header every cue and blender of an animation tree starts with: its
// flags (index in its tree, kind, on, move, active and unused bits) and the
// hash of its name.
#pragma once

#include <cstdint>

struct ANNode {
    static constexpr uint32_t kIndexMask = 0xFF;
    static constexpr uint32_t kKindCue = 0x100;
    static constexpr uint32_t kKindBlender = 0x200;
    static constexpr uint32_t kKindMask = kKindCue | kKindBlender;
    // The parent updates this child.
    static constexpr uint32_t kOn = 0x400;
    // The child's root motion is used.
    static constexpr uint32_t kMove = 0x800;
    static constexpr uint32_t kActive = 0x1000;
    // A weight blend skips this child in this update.
    static constexpr uint32_t kUnused = 0x2000;
    static constexpr uint32_t kNewCue = kKindCue | kOn | kMove;
    static constexpr uint32_t kNewBlender = kKindBlender | kOn | kMove;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    uint32_t GetIndex() const { return muiFlags & kIndexMask; }
    bool IsCue() const { return (muiFlags & kKindMask) == kKindCue; }

    uint32_t muiFlags;
    uint32_t muiName = kNoName;
};
