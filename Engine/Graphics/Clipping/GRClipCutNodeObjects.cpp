#include "Engine/Graphics/Clipping/GRClipCutNodeObjects.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <array>
#include <cmath>
#include <cstddef>

namespace {

constexpr unsigned kLanes = 4;
static_assert(kLanes == kGRClipRunLength);

using Sphere = GRClipEntrySphereObj;

// A sphere is read as four floats: centre x, y, z, then the radius.
static_assert(sizeof(BUSphere) == kLanes * sizeof(float) && offsetof(BUSphere, mRadius) == 3 * sizeof(float));

// A plane with each of its four numbers in every lane, and the magnitudes
// of its normal's components: |n| r is |n r| to the bit.
struct WidePlane {
    __m128 nx, ny, nz, d;
    __m128 ax, ay, az;
};

// The camera's side of a clip of one node list: the planes of the mask and
// the distance origin, spread over the lanes once.
struct WideCam {
    WidePlane planes[GRPrecalcClipCam::kMaxPlanes];
    unsigned planeCount;
    __m128 ox, oy, oz;

    WideCam(const GRPrecalcClipCam& cam, uint32_t planeMask)
        : planeCount(0), ox(_mm_set1_ps(cam.mDistanceOrigin.x)), oy(_mm_set1_ps(cam.mDistanceOrigin.y)),
          oz(_mm_set1_ps(cam.mDistanceOrigin.z))
    {
        for (; planeMask; planeMask &= planeMask - 1) {
            const BUPlane& plane = cam.maPlanes[__builtin_ctz(planeMask)];
            planes[planeCount++] = {_mm_set1_ps(plane.mNormal.x),           _mm_set1_ps(plane.mNormal.y),
                                    _mm_set1_ps(plane.mNormal.z),           _mm_set1_ps(plane.mD),
                                    _mm_set1_ps(std::fabs(plane.mNormal.x)), _mm_set1_ps(std::fabs(plane.mNormal.y)),
                                    _mm_set1_ps(std::fabs(plane.mNormal.z))};
        }
    }
};

// Whether first and the entries after it in its array are the next
// kLanes entries of the list, all of them seen by the camera mask.
bool IsRunOfFour(Sphere* first, const GRClipEntryLink& list, uint32_t camMask)
{
    if (GRClipRunFrom(first, list) != kLanes)
        return false;
    bool seen = true;
    for (unsigned k = 0; k < kLanes; ++k)
        seen &= (first[k].muiRenderCamMask & camMask) != 0;
    return seen;
}

// The nearest visible distance and the nearest distance follow each other.
static_assert(offsetof(GRClipEntryObjFields, mfNearestDistance) ==
              offsetof(GRClipEntryObjFields, mfNearestVisibleDistance) + sizeof(float));

// An entry's nearest visible and nearest distance in the two low lanes.
__m128 LoadPair(const Sphere& entry)
{
    return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&entry.mfNearestVisibleDistance));
}

// Stores the pairs of entries 0 and 1 (low and high half of low) and of
// entries 2 and 3 (of high).
void StorePairs(Sphere* e, __m128 low, __m128 high)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(&e[0].mfNearestVisibleDistance), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&e[1].mfNearestVisibleDistance), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(&e[2].mfNearestVisibleDistance), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&e[3].mfNearestVisibleDistance), high);
}

// The four lanes of v as floats.
struct Lanes {
    alignas(16) float f[kLanes];
    explicit Lanes(__m128 v) { _mm_store_ps(f, v); }
};

// What the culled bits of four lanes make of their results: each lane's
// result goes to the slot after the seen lanes before it (a culled lane's
// is overwritten by the next seen lane's, or lies past the kept ones), and
// each seen lane takes the camera mask into its visible mask.
struct LaneOutcome {
    uint8_t slotOffset[kLanes]; // bytes from the write position
    uint8_t seenCount;
    uint16_t visibleMask[kLanes]; // all ones for a seen lane
};

constexpr unsigned kLaneMasks = 1u << kLanes;

constexpr std::array<LaneOutcome, kLaneMasks> MakeLaneOutcomes()
{
    std::array<LaneOutcome, kLaneMasks> outcomes{};
    for (unsigned culledBits = 0; culledBits < kLaneMasks; ++culledBits) {
        LaneOutcome& outcome = outcomes[culledBits];
        unsigned seen = 0;
        for (unsigned k = 0; k < kLanes; ++k) {
            outcome.slotOffset[k] = static_cast<uint8_t>(seen * sizeof(GRClipCutNodeObjects::Result));
            const bool culled = (culledBits >> k) & 1u;
            outcome.visibleMask[k] = culled ? 0 : 0xFFFF;
            seen += culled ? 0 : 1;
        }
        outcome.seenCount = static_cast<uint8_t>(seen);
    }
    return outcomes;
}

constexpr std::array<LaneOutcome, kLaneMasks> kLaneOutcomes = MakeLaneOutcomes();

// Four entries at once, each float operation in the order of SeeOne, so
// every lane gives what SeeOne gives for its entry.
GRClipCutNodeObjects::Result* SeeFour(Sphere* e, const WideCam& cam, uint16_t camMask,
                                      GRClipCutNodeObjects::Result* out)
{
    __m128 cx = _mm_loadu_ps(&e[0].mSphere.mCenter.x);
    __m128 cy = _mm_loadu_ps(&e[1].mSphere.mCenter.x);
    __m128 cz = _mm_loadu_ps(&e[2].mSphere.mCenter.x);
    __m128 r = _mm_loadu_ps(&e[3].mSphere.mCenter.x);
    _MM_TRANSPOSE4_PS(cx, cy, cz, r);

    const __m128 dx = _mm_sub_ps(cam.ox, cx);
    const __m128 dy = _mm_sub_ps(cam.oy, cy);
    const __m128 dz = _mm_sub_ps(cam.oz, cz);
    const __m128 lengthSq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 zero = _mm_setzero_ps();
    const __m128 distance = _mm_max_ps(_mm_sub_ps(_mm_sqrt_ps(lengthSq), r), zero);

    __m128 culled = zero;
    for (unsigned i = 0; i < cam.planeCount; ++i) {
        const WidePlane& p = cam.planes[i];
        const __m128 s =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(p.nx, cx), _mm_mul_ps(p.ny, cy)), _mm_mul_ps(p.nz, cz)), p.d);
        const __m128 radius = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.ax, r), _mm_mul_ps(p.ay, r)), _mm_mul_ps(p.az, r));
        culled = _mm_or_ps(culled, _mm_cmpgt_ps(_mm_sub_ps(s, radius), zero));
    }

    // Nearest visible and nearest distance, next to each other in every
    // entry: lane k of the pair loads holds entry k's.
    const __m128 pairs01 = _mm_unpacklo_ps(LoadPair(e[0]), LoadPair(e[1]));
    const __m128 pairs23 = _mm_unpacklo_ps(LoadPair(e[2]), LoadPair(e[3]));
    // std::min(a, b) is b < a ? b : a, which is _mm_min_ps(b, a).
    const __m128 nearest = _mm_min_ps(distance, _mm_movehl_ps(pairs23, pairs01));
    const __m128 candidate =
        _mm_or_ps(_mm_andnot_ps(culled, distance), _mm_and_ps(culled, _mm_set1_ps(kGRClipFarDistance)));
    const __m128 nearestVisible = _mm_min_ps(candidate, _mm_movelh_ps(pairs01, pairs23));
    StorePairs(e, _mm_unpacklo_ps(nearestVisible, nearest), _mm_unpackhi_ps(nearestVisible, nearest));

    const Lanes distances(distance);
    const LaneOutcome& outcome = kLaneOutcomes[static_cast<unsigned>(_mm_movemask_ps(culled))];
    unsigned char* const at = reinterpret_cast<unsigned char*>(out);
    for (unsigned k = 0; k < kLanes; ++k) {
        e[k].muiVisibleCamMask |= static_cast<uint16_t>(camMask & outcome.visibleMask[k]);
        *reinterpret_cast<GRClipCutNodeObjects::Result*>(at + outcome.slotOffset[k]) = {&e[k], distances.f[k]};
    }
    return out + outcome.seenCount;
}

} // namespace

GRClipCutNodeObjects::Result* GRClipCutNodeObjects::SeeSphereList(GRClipEntryLink& list, const GRPrecalcClipCam& cam,
                                                                   uint32_t planeMask, Result* out)
{
    const WideCam wide(cam, planeMask);
    const uint32_t camMask = cam.muiCamMask;
    GRClipEntryLink* at = list.mpNext;
    while (at != &list) {
        Sphere* entry = GRClipEntryOf<Sphere>(at);
        if (IsRunOfFour(entry, list, camMask)) {
            out = SeeFour(entry, wide, static_cast<uint16_t>(camMask), out);
            at = entry[kLanes - 1].mpNext;
            continue;
        }
        if (GRClipEntryCamMask(*entry) & camMask)
            out = SeeOne(*entry, cam, planeMask, out);
        at = at->mpNext;
    }
    return out;
}

#else

GRClipCutNodeObjects::Result* GRClipCutNodeObjects::SeeSphereList(GRClipEntryLink& list, const GRPrecalcClipCam& cam,
                                                                   uint32_t planeMask, Result* out)
{
    return SeeList<GRClipEntrySphereObj>(list, cam, planeMask, out);
}

#endif
