// The tests and distances of the clip traversal: a box or sphere against a
// plane, an occluder volume, and the distance of an entry from a camera.
#pragma once

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/Clipping/GRPrecalcClipCam.h"

// Signed distance of a volume's centre from the plane and its projected radius.
inline float GRClipPlaneDistance(const BUPlane& plane, const BUVector3& center)
{
    return plane.mNormal.Dot(center) + plane.mD;
}

inline float GRClipProjectedRadius(const BUPlane& plane, const BUVector3& extents)
{
    return std::fabs(plane.mNormal.x * extents.x) + std::fabs(plane.mNormal.y * extents.y) +
           std::fabs(plane.mNormal.z * extents.z);
}

inline bool GRClipIsOutside(const BUPlane& plane, const BUVector3& center, const BUVector3& extents)
{
    return GRClipPlaneDistance(plane, center) - GRClipProjectedRadius(plane, extents) > 0.0f;
}

inline bool GRClipIsInside(const BUPlane& plane, const BUVector3& center, const BUVector3& extents)
{
    return GRClipPlaneDistance(plane, center) + GRClipProjectedRadius(plane, extents) < 0.0f;
}

// Whether any plane of the mask has the volume wholly outside.
inline bool GRClipIsCulled(const BUPlane* planes, uint32_t mask, const BUVector3& center, const BUVector3& extents)
{
    for (; mask; mask &= mask - 1) {
        if (GRClipIsOutside(planes[__builtin_ctz(mask)], center, extents))
            return true;
    }
    return false;
}

// The same answer as GRClipIsCulled, from every plane of the mask: no
// branch on the outcome, which is a coin toss for the entries of a node the
// frustum cuts.
inline bool GRClipIsCulledByAny(const BUPlane* planes, uint32_t mask, const BUVector3& center,
                                const BUVector3& extents)
{
    bool culled = false;
    for (; mask; mask &= mask - 1)
        culled |= GRClipIsOutside(planes[__builtin_ctz(mask)], center, extents);
    return culled;
}

inline bool GRClipIsHiddenBy(const GRPrecalcOccluder& occluder, const BUVector3& center, const BUVector3& extents)
{
    for (uint32_t i = 0; i < occluder.muiPlaneCount; ++i) {
        const BUPlane& plane = occluder.maPlanes[i];
        if (GRClipPlaneDistance(plane, center) + GRClipProjectedRadius(plane, extents) > 0.0f)
            return false;
    }
    return true;
}

// The first occluder of the mask that hides the volume, or -1.
inline int GRClipFindOccluder(const GRPrecalcClipCam& cam, uint32_t mask, const BUVector3& center,
                              const BUVector3& extents)
{
    for (; mask; mask &= mask - 1) {
        const int index = __builtin_ctz(mask);
        if (GRClipIsHiddenBy(cam.maOccluders[index], center, extents))
            return index;
    }
    return -1;
}

inline float GRClipSphereDistance(const BUVector3& origin, const BUVector3& center, float radius)
{
    return std::max(0.0f, std::sqrt((origin - center).LengthSq()) - radius);
}

inline float GRClipBoxDistance(const BUVector3& origin, const BUVector3& center, const BUVector3& extents)
{
    const BUVector3 out(std::max(0.0f, std::fabs(center.x - origin.x) - std::fabs(extents.x)),
                        std::max(0.0f, std::fabs(center.y - origin.y) - std::fabs(extents.y)),
                        std::max(0.0f, std::fabs(center.z - origin.z) - std::fabs(extents.z)));
    return std::sqrt(out.LengthSq());
}

template <class T>
inline float GRClipEntryDistance(const BUVector3& origin, const T& entry)
{
    if constexpr (std::is_same_v<typename T::Volume, BUSphere>)
        return GRClipSphereDistance(origin, entry.mSphere.mCenter, entry.mSphere.mRadius);
    else
        return GRClipBoxDistance(origin, entry.mBox.mCenter, entry.mBox.mHalfExtents);
}
