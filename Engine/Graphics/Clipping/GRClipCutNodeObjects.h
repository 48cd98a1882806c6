// The object entries of a node the frustum cuts, for a camera whose
// occluders leave objects alone: every entry the camera mask lets through
// gets its distance and nearest distance, then the planes still cutting the
// node decide whether it is seen (visible mask, nearest visible distance
// and a result with its distance).
#pragma once

#include <bit>
#include <cstdint>

#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"
#include "Engine/Graphics/Clipping/GRClipEntryKinds.h"
#include "Engine/Graphics/Clipping/GRClipEntryTests.h"

class GRClipCutNodeObjects {
public:
    using Result = GRClipCamWorkData::ObjWorkResult;

    // One entry the camera mask let through. The result is written at out
    // and kept only when the entry is seen; returns the next write position.
    // The outcome goes into the fields without a branch: it is a coin toss
    // for the entries of a node the frustum cuts.
    template <class T>
    static Result* SeeOne(T& entry, const GRPrecalcClipCam& cam, uint32_t planeMask, Result* out)
    {
        const float distance = GRClipEntryDistance(cam.mDistanceOrigin, entry);
        entry.mfNearestDistance = std::min(entry.mfNearestDistance, distance);
        const bool visible = !GRClipIsCulledByAny(cam.maPlanes, planeMask, entry.Center(), entry.Extents());
        // All ones when visible; a culled entry's nearest visible distance
        // meets the far distance, which leaves it as it is.
        const uint32_t seen = 0u - static_cast<uint32_t>(visible);
        entry.muiVisibleCamMask |= static_cast<uint16_t>(cam.muiCamMask & seen);
        const float candidate = std::bit_cast<float>((std::bit_cast<uint32_t>(distance) & seen) |
                                                     (std::bit_cast<uint32_t>(kGRClipFarDistance) & ~seen));
        entry.mfNearestVisibleDistance = std::min(entry.mfNearestVisibleDistance, candidate);
        *out = {&entry, distance};
        return out + visible;
    }

    // Every entry of a node list, one at a time.
    template <class T>
    static Result* SeeList(GRClipEntryLink& list, const GRPrecalcClipCam& cam, uint32_t planeMask, Result* out)
    {
        for (GRClipEntryLink* at = list.mpNext; at != &list; at = at->mpNext) {
            T& entry = *GRClipEntryOf<T>(at);
            if (GRClipEntryCamMask(entry) & cam.muiCamMask)
                out = SeeOne(entry, cam, planeMask, out);
        }
        return out;
    }

    // Object spheres: where four entries of the list follow each other in
    // their array and the camera mask lets all of them through, the four
    // are measured and tested together, with the same results bit for bit.
    static Result* SeeSphereList(GRClipEntryLink& list, const GRPrecalcClipCam& cam, uint32_t planeMask,
                                 Result* out);
};
