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

class GRClipOccluder;
class GRClipOccluderList;
class GRClipTree;

struct GRClipCamEfficiencyWorkEntry {
    GRClipOccluder* mpOccluder;
    uint32_t muiEntriesHidden;
};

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

    // One occluder tested for this camera: its share of the screen and its
    // polygon clipped to the near plane.
    struct WorkOccluderCoverage {
        GRClipOccluder* mpOccluder;
        float mfCoverage;
        uint32_t muiVertexCount;
        BUVector3 maVertices[5];
    };

    // Occluder selection.
    static constexpr uint32_t kEfficiencyOccluders = 24;
    static constexpr uint32_t kCoverageOccluders = 8;
    static constexpr uint32_t kMinEntriesHidden = 16;
    static constexpr uint32_t kTestedPerClip = 128;
    static constexpr float kMinCoverage = 0.02f;
    static constexpr float kTriangleCoverage = 0.7f;
    static constexpr float kEdgeOnDot = 0.001f;

    GRClipCam() { mViewProj.SetIdentity(); }

    // Fills precalc from this camera (distance origin and camera mask from
    // the reference camera's precalculated camera when there is one).
    void BeginClip(GRPrecalcClipCam* precalc, GRPrecalcClipCam* reference);
    // Chooses the occluders of this clip: up to 24 of those that hid the
    // most in the last clip, then up to 8 more by screen coverage among at
    // most 128 freshly tested ones, and prepares their volumes.
    void SelectOccluders(GRClipOccluderList& list, GRClipTree* tree);
    void SelectOccludersEfficiency(GRClipOccluderList& list, unsigned int max);
    void SelectOccludersCoverage(GRClipOccluderList& list, unsigned int add, GRClipTree* tree);
    unsigned TestOccluderArrayCoverage(const GRClipOccluder* occluders, unsigned int count,
                                       WorkOccluderCoverage* out) const;
    // The share of the screen the bounding rectangle of the projected
    // polygon covers (a triangle counts 0.7 of it).
    float ComputeScreenCoverage(const BUVector3* vertices, unsigned count) const;
    // False for an occluder seen edge-on.
    bool PrecalcOccluder(GRPrecalcOccluder& result, const GRClipOccluder& occluder, const BUVector3* vertices,
                         unsigned int count) const;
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
