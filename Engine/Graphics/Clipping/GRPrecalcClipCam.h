// What one clip camera brings to one clip, prepared before the tree is
// walked: its planes, distance origin and scale, camera mask and the
// occluder volumes chosen for it, with a count of entries each one hid.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Math/BUPlane.h"

class GRClipOccluder;

// An occluder volume: its plane and one plane per edge through the eye;
// the inner side of every plane is the hidden side.
struct GRPrecalcOccluder {
    static constexpr unsigned kMaxPlanes = 6;

    uint32_t muiPlaneCount;
    BUPlane maPlanes[kMaxPlanes];
    uint32_t muiFlags;
    GRClipOccluder* mpSource;
};

struct GRPrecalcClipCam {
    static constexpr unsigned kMaxPlanes = 12;
    static constexpr unsigned kMaxOccluders = 32;

    BUPlane maPlanes[kMaxPlanes];
    uint32_t muiPlaneCount;
    uint32_t muiFlags;
    BUVector3 mDistanceOrigin;
    float mfDistanceScale;
    uint32_t muiOccluderCount;
    uint32_t muiCamIndex;
    uint32_t muiCamMask;
    uint32_t muiObjOccluderMask;
    uint32_t muiInstanceOccluderMask;
    uint32_t muiMeshOccluderMask;
    GRPrecalcOccluder maOccluders[kMaxOccluders];
    std::atomic<uint32_t> maHiddenCounts[kMaxOccluders];
};
