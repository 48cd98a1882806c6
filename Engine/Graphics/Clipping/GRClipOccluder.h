// An occluder as the visibility manager keeps it: a copy of its package
// polygon with the box around it, the cameras it acts for and its handle.
// Stored by value in the occluder list; a null primitive marks a hole.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/Clipping/GROcclusionPrim.h"

class GRClipOccluder {
public:
    // Occluder flags.
    static constexpr uint16_t kFlagMainView = 0x1;
    static constexpr uint16_t kFlagObjects = 0x2;
    static constexpr uint16_t kFlagInstances = 0x4;
    static constexpr uint16_t kFlagMeshes = 0x8;
    static constexpr uint16_t kFlagsOtherViews = kFlagObjects | kFlagInstances | kFlagMeshes;
    // Set while the camera being processed has already chosen it.
    static constexpr uint16_t kFlagTested = 0x100;
    // A clipped polygon keeps this much inside the plane.
    static constexpr float kClipMargin = 0.005f;
    // A quad clipped by one plane has at most this many vertices.
    static constexpr unsigned kMaxClippedVertices = 5;

    bool ShouldOccludeForCam(bool mainView) const
    {
        return (muiFlags & (mainView ? kFlagMainView : kFlagsOtherViews)) != 0;
    }
    // The part of the polygon at least the margin inside the plane, into out
    // (room for kMaxClippedVertices); returns its vertex count.
    unsigned ClipVertices(BUVector3* out, const BUPlane& plane) const;

    BUVector3 maVertices[GROcclusionPrim::kMaxVertices];
    BUPlane mPlane;
    uint16_t muiVertexCount;
    uint16_t muiFlags;
    GROcclusionPrim* mpPrimitive;
    uint32_t muiCamMask;
    uint32_t muiHandle;
    BUBox mBounds;
};
