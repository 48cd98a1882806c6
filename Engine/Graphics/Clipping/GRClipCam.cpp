/*
 * Copies a clip camera's view into the working data of one pass and, after the pass, takes back
 * how many entries each selected occluder hid. mpPrecalc is valid only between BeginClip and
 * EndClip.
 */
#include "Engine/Graphics/Clipping/GRClipCam.h"

#include "BaseUtils/Debug/BUAssert.h"

void GRClipCam::BeginClip(GRPrecalcClipCam* precalc, GRPrecalcClipCam* reference)
{
    precalc->muiPlaneCount = muiPlaneCount;
    for (uint32_t i = 0; i < muiPlaneCount; ++i)
        precalc->maPlanes[i] = maPlanes[i];
    // Distances are measured from the reference's origin, while planes stay the camera's own.
    precalc->mDistanceOrigin = reference ? reference->mDistanceOrigin : mDistanceOrigin;
    precalc->mfDistanceScale = mfDistanceScale;
    precalc->muiFlags = muiFlags;
    precalc->muiCamIndex = muiSlotIndex;
    // The reference's mask was already cut to kPrecalcMaskBits by its own BeginClip.
    precalc->muiCamMask = reference ? reference->muiCamMask : (muiCamMask & kPrecalcMaskBits);
    precalc->muiOccluderCount = 0;
    precalc->muiObjOccluderMask = precalc->muiInstanceOccluderMask = precalc->muiMeshOccluderMask = 0;
    for (std::atomic<uint32_t>& hidden : precalc->maHiddenCounts)
        hidden.store(0, std::memory_order_relaxed);
    mpPrecalc = precalc;
}

void GRClipCam::EndClip()
{
    BU_ASSERT(muiSelectedOccluderCount <= GRPrecalcClipCam::kMaxOccluders, "more occluders selected than kept");
    for (uint32_t k = 0; k < muiSelectedOccluderCount; ++k)
        maSelectedOccluders[k].muiEntriesHidden = mpPrecalc->maHiddenCounts[k].load(std::memory_order_relaxed);
    mpPrecalc = nullptr;
}
