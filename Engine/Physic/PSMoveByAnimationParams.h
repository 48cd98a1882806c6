// Parameters of the move-by-animation module: how root motion becomes the
// body's velocity. The angular offset and scales are read from and written
// to a record of this exact size only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct PSMoveByAnimationParams {
    // modeFlags
    static constexpr uint32_t kModeEnabled = 0x1;
    // Keep the body's x, y or z velocity when that motion component is nearly zero.
    static constexpr uint32_t kModeKeepXWhenStill = 0x2;
    static constexpr uint32_t kModeKeepYWhenStill = 0x8;
    static constexpr uint32_t kModeKeepZWhenStill = 0x20;
    // Keep the body's x, y or z velocity always.
    static constexpr uint32_t kModeKeepX = 0x4;
    static constexpr uint32_t kModeKeepY = 0x10;
    static constexpr uint32_t kModeKeepZ = 0x40;
    // Linear scales along the animated object's axes rather than the world's.
    static constexpr uint32_t kModeScaleInObjectAxes = 0x80;

    PSMoveByAnimationParams();

    uint32_t tag;
    uint32_t size;
    uint32_t modeFlags;
    // Added to the velocity derived from root motion.
    BUVector3 linearOffset;
    BUVector3 linearScales;
    // Set once after each parameter change, in a step without new root motion.
    BUVector3 directLinearVelocity;
    BUVector3 directAngularVelocity;
    // Added to the root-motion angular velocity.
    BUVector3 angularOffset;
    BUVector3 angularScales;
};

static_assert(sizeof(PSMoveByAnimationParams) == 84);
static_assert(offsetof(PSMoveByAnimationParams, modeFlags) == 8);
static_assert(offsetof(PSMoveByAnimationParams, linearOffset) == 12);
static_assert(offsetof(PSMoveByAnimationParams, linearScales) == 24);
static_assert(offsetof(PSMoveByAnimationParams, directLinearVelocity) == 36);
static_assert(offsetof(PSMoveByAnimationParams, directAngularVelocity) == 48);
static_assert(offsetof(PSMoveByAnimationParams, angularOffset) == 60);
static_assert(offsetof(PSMoveByAnimationParams, angularScales) == 72);
