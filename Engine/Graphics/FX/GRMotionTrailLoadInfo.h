// How one motion trail of a 3D object is made, as its package record gives
// it: the resource, up to four sampled bones and each point's offset in its
// bone's frame.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Resources/ResourceHandle.h"

struct GRMotionTrailLoadInfo {
    static constexpr unsigned kMaxBones = 4;

    uint32_t muiFlags = 0;
    uint32_t muiWord36 = 0xFFFFFFFFu;
    ResourceHandle muiResource = kNoResourceHandle;
    uint32_t muiValue = 0;
    uint32_t muiBoneCount = 0;
    uint32_t mauiBones[kMaxBones] = {};
    BUVector3 maOffsets[kMaxBones] = {};
};
