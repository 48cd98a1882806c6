// A clip camera's choice of occluders and the volumes made from them.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/Clipping/GRClipEntryTests.h"
#include "Engine/Graphics/Clipping/GRClipOccluderList.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace {

// The loops below rely on plane order: IsOutsideAPlane runs from the near plane to the end of the
// camera's planes, and PrecalcOccluder reads the four side planes as consecutive indices from the
// left one.
constexpr unsigned kNearPlane = GRCameraBC::kPlaneNear;
constexpr unsigned kFirstSidePlane = GRCameraBC::kPlaneLeft;
constexpr unsigned kSidePlanes = 4;
// Screen coordinates run from -1 to 1 on both axes, so the full screen has area 2 * 2 = 4, and a
// quarter of a rectangle's area is its share.
constexpr float kQuarter = 0.25f;
constexpr uint32_t kAllOccluders = 0xFFFFFFFFu;

// Signed distance: for the camera's planes a positive value is outside, so a point is within the
// view when no plane gives more than 0.
float Distance(const BUPlane& plane, const BUVector3& v)
{
    return plane.mNormal.Dot(v) + plane.mD;
}

// Negating normal and offset together keeps the same set of points on the plane but swaps its
// sides: a distance of -3 becomes 3.
BUPlane Flipped(const BUPlane& plane, bool flip)
{
    return flip ? BUPlane(-plane.mNormal, -plane.mD) : plane;
}

BUVector3 Unit(const BUVector3& v)
{
    // A zero vector comes back unchanged, which avoids dividing by zero when two polygon vertices
    // coincide.
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : v;
}

// True when for one plane from the near plane on every vertex of the
// polygon lies outside it or on it: the polygon cannot hide anything.
bool IsOutsideAPlane(const GRClipCam& cam, const GRClipOccluder& occluder)
{
    // Reads the occluder's own vertices, not the ones clipped to the near plane. A vertex exactly
    // on the plane counts as outside, so a polygon that only touches the view is rejected too.
    for (uint32_t p = kNearPlane; p < cam.muiPlaneCount; ++p) {
        bool allOutside = true;
        for (unsigned v = 0; v < occluder.muiVertexCount && allOutside; ++v)
            allOutside = Distance(cam.maPlanes[p], occluder.maVertices[v]) >= 0.0f;
        if (allOutside)
            return true;
    }
    return false;
}

} // namespace

float GRClipCam::ComputeScreenCoverage(const BUVector3* vertices, unsigned count) const
{
    // The bounds start inverted, so no vertices at all give a width of -2, which becomes 0 below.
    float minX = 1.0f, minY = 1.0f, maxX = -1.0f, maxY = -1.0f;
    const auto& m = mViewProj.m;
    for (unsigned i = 0; i < count; ++i) {
        const BUVector3& v = vertices[i];
        const float x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0];
        const float y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1];
        // There is no test of w before the division: callers must pass a polygon already clipped
        // to the near plane, as TestOccluderArrayCoverage does.
        const float w = v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + m[3][3];
        minX = std::min(minX, x / w);
        maxX = std::max(maxX, x / w);
        minY = std::min(minY, y / w);
        maxY = std::max(maxY, y / w);
    }
    // Clamping both ends leaves no width for a polygon wholly to one side: x from 1.5 to 2 becomes
    // 1 to 1.
    minX = std::clamp(minX, -1.0f, 1.0f);
    maxX = std::clamp(maxX, -1.0f, 1.0f);
    minY = std::clamp(minY, -1.0f, 1.0f);
    maxY = std::clamp(maxY, -1.0f, 1.0f);
    // Example: x from -0.5 to 0.5 and y from -1 to 1 give 1 * 2 * 0.25 = 0.5; a triangle with
    // those bounds then counts 0.35.
    const float coverage = std::max(0.0f, maxX - minX) * std::max(0.0f, maxY - minY) * kQuarter;
    return count == 3 ? coverage * kTriangleCoverage : coverage;
}

unsigned GRClipCam::TestOccluderArrayCoverage(const GRClipOccluder* occluders, unsigned int count,
                                              WorkOccluderCoverage* out) const
{
    const bool mainView = (muiFlags & kFlagMainView) != 0;
    unsigned written = 0;
    for (unsigned i = 0; i < count; ++i) {
        const GRClipOccluder& occluder = occluders[i];
        // A prefetch is only a hint and does not fault, so on the last turn it may name the
        // address after the array.
        __builtin_prefetch(&occluders[i + 1]);
        // The cheap rejections come before any geometry. kFlagTested is what makes this pass over
        // the occluders SelectOccludersCoverage has marked as already prepared.
        if (occluder.mpPrimitive == nullptr || (occluder.muiFlags & GRClipOccluder::kFlagTested) ||
            !(occluder.muiCamMask & muiCamMask) || !occluder.ShouldOccludeForCam(mainView))
            continue;
        bool outside = false;
        for (uint32_t p = 0; p < muiPlaneCount && !outside; ++p)
            outside = GRClipIsOutside(maPlanes[p], occluder.mBounds.mCenter, occluder.mBounds.mHalfExtents);
        if (outside)
            continue;
        // The next free slot serves as scratch space: written only advances once every test has
        // passed, so a rejected occluder's data is overwritten. out therefore needs room for at
        // most count entries.
        WorkOccluderCoverage& result = out[written];
        result.muiVertexCount = occluder.ClipVertices(result.maVertices, maPlanes[kNearPlane]);
        if (result.muiVertexCount < 3)
            continue;
        result.mfCoverage = ComputeScreenCoverage(result.maVertices, result.muiVertexCount);
        // The main view skips the exact test of the polygon against each plane and relies on the
        // box test above and the minimum coverage.
        if (result.mfCoverage < kMinCoverage || (!mainView && IsOutsideAPlane(*this, occluder)))
            continue;
        // Points into the list's storage, so the list must not be rearranged until the chosen
        // results have been prepared.
        result.mpOccluder = const_cast<GRClipOccluder*>(&occluder);
        ++written;
    }
    return written;
}

bool GRClipCam::PrecalcOccluder(GRPrecalcOccluder& result, const GRClipOccluder& occluder, const BUVector3* vertices,
                                unsigned int count) const
{
    // In a perspective matrix w depends on z; in a parallel projection that element is 0, and
    // every sight line follows mViewDirection instead of starting at the eye.
    const bool perspective = mViewProj.m[2][3] != 0.0f;
    const BUVector3 ray = perspective ? Unit(occluder.maVertices[0] - mEyePosition) : mViewDirection;
    // This exit comes before anything is written to result, so the caller can offer the same slot
    // to the next occluder.
    if (std::fabs(occluder.mPlane.mNormal.Dot(ray)) < kEdgeOnDot)
        return false;
    // Turns plane 0 so that the eye is on its non-negative side, which leaves the hidden space on
    // the negative side. The edge planes take the same flip, because the polygon's winding appears
    // reversed when seen from behind.
    const bool flip = Distance(occluder.mPlane, mEyePosition) < 0.0f;
    result.muiFlags = occluder.muiFlags;
    result.maPlanes[0] = Flipped(occluder.mPlane, flip);
    uint32_t planes = 1;
    for (unsigned j = 0; j < count && planes < GRPrecalcOccluder::kMaxPlanes; ++j) {
        const BUVector3& a = vertices[j];
        const BUVector3& b = vertices[(j + 1) % count];
        const BUVector3 across = perspective ? a - mEyePosition : mViewDirection;
        // The plane holds the edge and the sight line through a, so in perspective it also passes
        // through the eye: together the edge planes bound the shadow the polygon casts.
        const BUVector3 normal = Unit((a - b) ^ across);
        const BUPlane edge = Flipped(BUPlane(normal, -normal.Dot(a)), flip);
        bool dropped = false;
        for (unsigned s = kFirstSidePlane; s < kFirstSidePlane + kSidePlanes && !(muiFlags & kFlagKeepOccluderEdges) &&
                                          !dropped && s < muiPlaneCount;
             ++s) {
            const BUPlane& side = maPlanes[s];
            // An edge with both ends outside a side plane, and facing the same way, bounds the
            // volume only off screen. A quad with one such edge keeps its own plane and three
            // edges, four planes in all.
            dropped = edge.mNormal.Dot(side.mNormal) >= 0.0f && Distance(side, a) > 0.0f && Distance(side, b) > 0.0f;
        }
        if (!dropped)
            result.maPlanes[planes++] = edge;
    }
    result.muiPlaneCount = planes;
    // A zero plane gives distance 0 for every point, so nothing from an earlier use of the slot
    // remains.
    for (uint32_t p = planes; p < GRPrecalcOccluder::kMaxPlanes; ++p)
        result.maPlanes[p] = BUPlane(BUVector3(0, 0, 0), 0.0f);
    result.mpSource = const_cast<GRClipOccluder*>(&occluder);
    return true;
}

void GRClipCam::SelectOccluders(GRClipOccluderList& list, GRClipTree* tree)
{
    // Closed before the volumes kept from the last clip point into the list.
    list.Defrag();
    // On the first clip the count is a marker, not a number of entries; SelectOccludersEfficiency
    // would use it as a loop bound.
    if (muiSelectedOccluderCount == kNeverClipped) {
        muiSelectedOccluderCount = 0;
        mpPrecalc->muiOccluderCount = 0;
    } else {
        SelectOccludersEfficiency(list, kEfficiencyOccluders);
    }
    SelectOccludersCoverage(list, kCoverageOccluders, tree);
    GRPrecalcClipCam& precalc = *mpPrecalc;
    const bool mainView = (muiFlags & kFlagMainView) != 0;
    // The main view lets every occluder act on every kind of entry; other cameras start from empty
    // masks and add bits below.
    precalc.muiObjOccluderMask = precalc.muiInstanceOccluderMask = precalc.muiMeshOccluderMask =
        mainView ? kAllOccluders : 0;
    for (uint32_t i = 0; i < precalc.muiOccluderCount; ++i) {
        // Saves the handle rather than the pointer, so the next clip can look the occluder up
        // again after the list has been rearranged. The hidden count restarts at 0.
        maSelectedOccluders[i] = {0, precalc.maOccluders[i].mpSource->muiHandle};
        if (mainView)
            continue;
        const uint32_t flags = precalc.maOccluders[i].muiFlags;
        // Bit i stands for maOccluders[i]. At most 24 + 8 = 32 are selected, so the highest shift
        // is 31.
        const uint32_t bit = 1u << i;
        precalc.muiObjOccluderMask |= (flags & GRClipOccluder::kFlagObjects) ? bit : 0;
        precalc.muiInstanceOccluderMask |= (flags & GRClipOccluder::kFlagInstances) ? bit : 0;
        precalc.muiMeshOccluderMask |= (flags & GRClipOccluder::kFlagMeshes) ? bit : 0;
    }
    muiSelectedOccluderCount = precalc.muiOccluderCount;
}

// The most productive first: with more candidates than room, the ones that
// hid the most are kept.
void GRClipCam::SelectOccludersEfficiency(GRClipOccluderList&, unsigned int max)
{
    GRClipCamEfficiencyWorkEntry candidates[GRPrecalcClipCam::kMaxOccluders];
    uint32_t count = 0;
    const bool mainView = (muiFlags & kFlagMainView) != 0;
    for (uint32_t i = 0; i < muiSelectedOccluderCount; ++i) {
        const SelectedOccluder& selected = maSelectedOccluders[i];
        // The lookup gives null when the handle no longer has an occluder, and that candidate is
        // skipped.
        GRClipOccluder* occluder = GRClipOccluderList::sOccluderHandles.Get(selected.muiOccluderHandle);
        if (selected.muiEntriesHidden < kMinEntriesHidden || occluder == nullptr ||
            !(occluder->muiCamMask & muiCamMask) || !occluder->ShouldOccludeForCam(mainView))
            continue;
        candidates[count++] = {occluder, selected.muiEntriesHidden};
    }
    // A stable sort keeps equal counts in their earlier order, so ties do not reshuffle the choice
    // between clips.
    std::stable_sort(candidates, candidates + count, [](const auto& a, const auto& b) {
        return a.muiEntriesHidden > b.muiEntriesHidden;
    });
    GRPrecalcClipCam& precalc = *mpPrecalc;
    uint32_t prepared = 0;
    // Only prepared occluders count towards max: one that fails a test gives its place to the next
    // candidate.
    for (uint32_t i = 0; i < count && prepared < max; ++i) {
        const GRClipOccluder& occluder = *candidates[i].mpOccluder;
        BUVector3 clipped[GRClipOccluder::kMaxClippedVertices];
        const unsigned vertices = occluder.ClipVertices(clipped, maPlanes[kNearPlane]);
        if (vertices < 3 || IsOutsideAPlane(*this, occluder))
            continue;
        if (PrecalcOccluder(precalc.maOccluders[prepared], occluder, clipped, vertices))
            ++prepared;
    }
    precalc.muiOccluderCount = prepared;
}

void GRClipCam::SelectOccludersCoverage(GRClipOccluderList& list, unsigned int add, GRClipTree*)
{
    GRPrecalcClipCam& precalc = *mpPrecalc;
    list.Defrag();
    const uint32_t count = list.GetCount();
    if (count == 0) {
        precalc.muiOccluderCount = 0;
        return;
    }
    // Only the occluders already prepared (kept for what they hid last time)
    // are passed over. One chosen last time but not kept must be tested
    // again: passing over it too would drop it every other clip, and what
    // it hides would blink in and out.
    for (uint32_t i = 0; i < precalc.muiOccluderCount; ++i)
        GRClipOccluderList::MarkTested(precalc.maOccluders[i].mpSource);
    const unsigned bytes = kTestedPerClip * sizeof(WorkOccluderCoverage);
    auto* results = static_cast<WorkOccluderCoverage*>(MTThreadMgr::GetWorkBuffer().Get(bytes));
    const GRClipOccluder* storage = list.GetStorage();
    unsigned tested = 0;
    if (count <= kTestedPerClip) {
        tested = TestOccluderArrayCoverage(storage, count, results);
    } else {
        // The list may have shrunk since the last clip, hence the modulo. With 300 occluders and a
        // start of 256, the first call tests 256 to 299 (44), the second 0 to 83 (84), and the
        // next start is 84.
        const uint32_t start = muiOccluderTestStart % count;
        const uint32_t first = std::min(count - start, kTestedPerClip);
        tested = TestOccluderArrayCoverage(storage + start, first, results);
        tested += TestOccluderArrayCoverage(storage, kTestedPerClip - first, results + tested);
        muiOccluderTestStart = (start + kTestedPerClip) % count;
    }
    std::stable_sort(results, results + tested, [](const auto& a, const auto& b) {
        return a.mfCoverage > b.mfCoverage;
    });
    // The allowance is added to what is already prepared: 3 kept occluders give a limit of 11, not
    // 32.
    const uint32_t limit = std::min(precalc.muiOccluderCount + add, GRPrecalcClipCam::kMaxOccluders);
    for (unsigned i = 0; i < tested && precalc.muiOccluderCount < limit; ++i) {
        const WorkOccluderCoverage& r = results[i];
        if (PrecalcOccluder(precalc.maOccluders[precalc.muiOccluderCount], *r.mpOccluder, r.maVertices,
                            r.muiVertexCount))
            ++precalc.muiOccluderCount;
    }
    MTThreadMgr::GetWorkBuffer().Free(bytes, results);
    // Runs after both test calls, which need the marks made above.
    GRClipOccluderList::FlushTestedOccluderList();
}
