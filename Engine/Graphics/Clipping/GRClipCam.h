// A clip camera: what the render-camera manager hands the visibility
// manager each frame (planes, matrix, eye, distance origin and scale, mask,
// flags, reference camera), the occluders it selected in the last clip and
// the visible lists of that clip.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"
#include "Engine/Graphics/Clipping/GRPrecalcClipCam.h"

using ClipCamHandle = uint32_t;

class GRClipCam {
public:
    enum Flags : uint32_t {
        kFlagMainView = 0x1,           // measures distances and keeps culled and occluded nodes
        kFlagKeepOccluderEdges = 0x2,  // every edge plane of an occluder volume is kept
        kFlagNoPartialObjects = 0x100, // objects only from fully visible nodes
        kFlagNoInstances = 0x200,      // no environment instances
        kFlagQuery = 0x6000,           // plane-set queries
        kFlagSmallWorkData = 0x10000,
    };
    static constexpr uint32_t kPrecalcMaskBits = 0xFF;
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    static constexpr ClipCamHandle kNoHandle = 0xFFFFFFFFu;
    static constexpr uint32_t kNeverClipped = 0xFFFFFFFFu;

    // What one selected occluder did in the last clip.
    struct SelectedOccluder {
        uint32_t muiEntriesHidden;
        uint32_t muiOccluderHandle;
    };

    GRClipCam() { mViewProj.SetIdentity(); }

    // Fills precalc from this camera (distance origin and camera mask from
    // the reference camera's precalculated camera when there is one).
    void BeginClip(GRPrecalcClipCam* precalc, GRPrecalcClipCam* reference);
    // Chooses the occluders of this clip. No occluder is registered on this
    // platform yet, so none is chosen.
    void SelectOccluders();
    // After the walk: each selected occluder's hidden count kept for the
    // next selection; the precalculated camera is let go.
    void EndClip();

    BUMatrix mViewProj;
    uint32_t muiPlaneCount = 0;
    BUPlane maPlanes[GRPrecalcClipCam::kMaxPlanes];
    BUVector3 mEyePosition{0, 0, 0};
    BUVector3 mDistanceOrigin{0, 0, 0};
    BUVector3 mViewDirection{0, 0, 0};
    float mfDistanceScale = 0.0f;
    uint32_t muiCamMask = 0;
    uint32_t muiFlags = 0;
    uint32_t muiSlotIndex = kNoSlot;
    ClipCamHandle muiHandle = kNoHandle;
    uint32_t muiSelectedOccluderCount = kNeverClipped;
    uint32_t muiOccluderTestStart = 0;
    SelectedOccluder maSelectedOccluders[GRPrecalcClipCam::kMaxOccluders] = {};
    GRClipCam* mpReferenceCam = nullptr;
    GRPrecalcClipCam* mpPrecalc = nullptr;
    GRClipCamResult mResult{};
};
