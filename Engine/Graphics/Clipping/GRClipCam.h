// A clip camera as the clip tree sees it: its planes, distance origin and
// scale, flags and camera mask, the precalculated camera of the running clip
// and the visible lists of the last one.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"
#include "Engine/Graphics/Clipping/GRPrecalcClipCam.h"

class GRClipCam {
public:
    enum Flags : uint32_t {
        kFlagMainView = 0x1,           // measures distances and keeps culled and occluded nodes
        kFlagNoPartialObjects = 0x100, // objects only from fully visible nodes
        kFlagNoInstances = 0x200,      // no environment instances
        kFlagQuery = 0x6000,           // plane-set queries
        kFlagSmallWorkData = 0x10000,
    };
    static constexpr uint32_t kPrecalcMaskBits = 0xFF;

    // Fills precalc from this camera (distance origin and camera mask from
    // the reference camera's precalculated camera when there is one).
    void BeginClip(GRPrecalcClipCam* precalc, GRPrecalcClipCam* reference);

    BUPlane maPlanes[GRPrecalcClipCam::kMaxPlanes];
    uint32_t muiPlaneCount = 0;
    uint32_t muiFlags = 0;
    uint32_t muiCamMask = 0;
    uint32_t muiSlotIndex = 0;
    BUVector3 mDistanceOrigin{0, 0, 0};
    float mfDistanceScale = 1.0f;
    GRPrecalcClipCam* mpPrecalc = nullptr;
    GRClipCamResult mResult{};
};
