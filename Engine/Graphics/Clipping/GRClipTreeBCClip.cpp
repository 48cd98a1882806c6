// The per-camera clip: work memory for every camera, the broad-phase node
// classification shared by every platform, the entries of fully visible,
// culled and occluded nodes, and the packing of the visible lists.
#include <cstdlib>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/Clipping/GRClipEntryKinds.h"
#include "Engine/Graphics/Clipping/GRClipEntryTests.h"
#include "Engine/Graphics/Clipping/GRClipTreeBC.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"

namespace {

// Rounded up so that the arrays placed behind the header keep its 16-byte alignment.
const uint32_t kHeaderSize = GRClipAlign16(sizeof(GRClipCamWorkData));

void AddSubtreeHidden(GRClipTreeNode* node, std::atomic<uint32_t>& hidden,
                      GRClipCamWorkData::Array<GRClipTreeNode*>* out)
{
    // The loop follows the right links and only left children recurse, so a long right chain costs
    // no stack. The order is node, left subtree, right subtree.
    for (; node; node = node->GetRight()) {
        if (node->GetEntryCount() != 0) {
            // Relaxed order is enough: the counter is a plain sum and nothing else is published
            // through it.
            hidden.fetch_add(node->GetEntryCount(), std::memory_order_relaxed);
            if (out)
                out->Append(node);
        }
        AddSubtreeHidden(node->GetLeft(), hidden, out);
    }
}

// An entry matches when it shares at least one bit with camMask. T picks the node's list as well
// as the entry type, so each kind of entry needs its own call.
template <class T, class F>
void ForEachMatching(GRClipTreeNode* node, uint32_t camMask, F&& f)
{
    GRClipForEachInList<T>(node->GetList(T::kListIndex), [&](T& entry) {
        if (GRClipEntryCamMask(entry) & camMask)
            f(entry);
    });
}

// Object entries of a fully visible node: f(entry) gives the distance of
// each one the camera mask lets through, which joins the results. The room
// for the node's entries was checked.
template <class T, class F>
void AppendObjects(GRClipTreeNode* node, uint32_t camMask, GRClipCamWorkData& work, F&& f)
{
    // Entries are written through a raw cursor and become part of the results only at Commit, so f
    // must not append to the object results itself.
    GRClipCamWorkData::ObjWorkResult* out = work.mObjResults.Cursor();
    GRClipForEachInList<T>(node->GetList(T::kListIndex), [&](T& entry) {
        if (GRClipEntryCamMask(entry) & camMask)
            *out++ = {&entry, f(entry)};
    });
    work.mObjResults.Commit(out);
}

// An object entry a main-view camera sees whole: scaled distance and masks.
template <class T>
float SeeObjectWhole(T& entry, const GRPrecalcClipCam& cam)
{
    const float distance = GRClipEntryDistance(cam.mDistanceOrigin, entry) * cam.mfDistanceScale;
    entry.muiVisibleCamMask |= static_cast<uint16_t>(cam.muiCamMask);
    // The nearest distance is shared by the cameras and only ever lowered here. With a distance of
    // 50 and a scale of 0.5, an entry at 40 drops to 25, and its visible distance follows if it
    // was larger.
    if (distance < entry.mfNearestDistance) {
        entry.mfNearestDistance = distance;
        entry.mfNearestVisibleDistance = std::min(entry.mfNearestVisibleDistance, distance);
    }
    return distance;
}

// Entries of unseen nodes still get a nearest distance, but no visible bit and no place in the
// results. Occluded ones also record which camera they are hidden from; culled ones do not.
template <class T>
void MeasureNearest(GRClipTreeNode* node, const GRPrecalcClipCam& cam, bool occluded)
{
    ForEachMatching<T>(node, cam.muiCamMask, [&](T& entry) {
        entry.mfNearestDistance = std::min(entry.mfNearestDistance, GRClipEntryDistance(cam.mDistanceOrigin, entry));
        if (occluded)
            entry.muiOccludedCamMask |= static_cast<uint16_t>(cam.muiCamMask);
    });
}

// Nearest distances of the objects of culled or occluded nodes.
void MeasureNearestInNodes(const GRClipCamWorkData::Array<GRClipTreeNode*>& nodes, const GRPrecalcClipCam& cam,
                           bool occluded)
{
    for (uint32_t i = 0; i < nodes.muiCount; ++i) {
        MeasureNearest<GRClipEntrySphereObj>(nodes.mpData[i], cam, occluded);
        MeasureNearest<GRClipEntryBoxObj>(nodes.mpData[i], cam, occluded);
    }
}

} // namespace

void GRClipTreeBC::AppendNodesWithEntries(GRClipTreeNode* node, GRClipCamWorkData::Array<GRClipTreeNode*>& out)
{
    // A null node appends nothing, so children can be passed on without a test.
    for (; node; node = node->GetRight()) {
        if (node->GetEntryCount() != 0)
            out.Append(node);
        AppendNodesWithEntries(node->GetLeft(), out);
    }
}

uint32_t GRClipTreeBC::WantedResultBufferSize(uint32_t current, uint32_t needed)
{
    // The buffer is kept while it is large enough and at most an eighth too large; otherwise it is
    // resized to the need plus an eighth. A need of 800 gives a band of 900: a buffer of 850
    // stays, while 700 grows and 1000 shrinks to 900. The minimum of 256 holds even for an empty
    // clip.
    const uint32_t band = needed + needed / 8;
    const uint32_t wanted = (needed <= current && current <= band) ? current : band;
    return wanted < kMinResultBufferSize + 1 ? kMinResultBufferSize : wanted;
}

void GRClipTreeBC::BeginClip(unsigned camCount, GRClipCam** cams)
{
    BU_ASSERT(camCount <= kMaxClipCams, "more clip cameras than work-data slots");
    // Every camera gets room for all nodes and linked entries, as it may see the whole tree. The
    // counts are taken once, so the tree must not gain nodes or entries until EndClip.
    const GRClipCamWorkData::Capacities capacities{muiNodeCount, GRClipTreeNode::GetLinkedEntryCount()};
    const uint32_t perCam = kHeaderSize + GRClipCamWorkData::GetNeededWorkSize(capacities, false);
    const uint32_t size = perCam * camCount;
    // The block only grows, and its old contents are not copied because nothing in it lasts from
    // one clip to the next.
    if (size > muiWorkBlockSize) {
        std::free(mpWorkBlock);
        mpWorkBlock = static_cast<unsigned char*>(std::aligned_alloc(16, GRClipAlign16(size)));
        muiWorkBlockSize = size;
    }
    unsigned char* at = mpWorkBlock;
    for (unsigned i = 0; i < camCount; ++i) {
        GRClipCamWorkData* work = new (at) GRClipCamWorkData;
        work->Init(at + kHeaderSize, capacities, (cams[i]->muiFlags & GRClipCam::kFlagSmallWorkData) != 0, false);
        BU_ASSERT(cams[i]->muiSlotIndex < kMaxClipCams, "clip camera slot out of range");
        // Work data is found by the camera's slot, not by its place in cams, so two cameras of one
        // clip must not share a slot.
        mapWorkData[cams[i]->muiSlotIndex] = work;
        at += perCam;
    }
    muiClipCamCount = camCount;
}

void GRClipTreeBC::EndClip(GRClipCam** cams)
{
    uint32_t needed = 0;
    // The sizes are summed before anything is written, so one buffer can serve all cameras. The
    // loop uses the count from BeginClip, so cams must hold the same cameras as there.
    for (unsigned i = 0; i < muiClipCamCount; ++i)
        needed += mapWorkData[cams[i]->muiSlotIndex]->GetNeededResultSize();
    const uint32_t wanted = WantedResultBufferSize(muiResultBufferSize, needed);
    if (wanted != muiResultBufferSize) {
        std::free(mpResultBuffer);
        mpResultBuffer = static_cast<unsigned char*>(std::aligned_alloc(16, GRClipAlign16(wanted)));
        muiResultBufferSize = wanted;
    }
    uint32_t used = 0;
    for (unsigned i = 0; i < muiClipCamCount; ++i) {
        GRClipCam* cam = cams[i];
        GRClipCamWorkData*& work = mapWorkData[cam->muiSlotIndex];
        // Results are packed one camera behind the other, each starting where the previous one
        // ended. They last until a later EndClip rewrites or replaces the buffer.
        used += work->WriteResults(cam->mResult, mpResultBuffer + used, muiResultBufferSize - used, false);
        // The work data lies in the work block, which the next clip reuses, so the slot must not
        // go on pointing at it.
        work = nullptr;
    }
    muiClipCamCount = 0;
}

void GRClipTreeBC::ProcessNode(GRClipTreeNode* node, GRPrecalcClipCam& cam, GRClipCamWorkData& work, uint32_t planeMask,
                               uint32_t occluderMask)
{
    const bool keepNodes = (cam.muiFlags & GRClipCam::kFlagMainView) != 0;
    // An empty node with fewer than two children is passed through untested: its box would tell
    // nothing that the child's own test does not, and the masks go down unchanged.
    const bool tested = node->GetEntryCount() != 0 || (node->GetLeft() && node->GetRight());
    if (tested) {
        const BUBox& box = node->GetSubtreeBox();
        // The loop walks a copy of the mask, dropping its lowest set bit each time, while
        // planeMask loses the planes the box lies wholly inside. Of 0x3F, a box inside the first
        // five planes leaves 0x20, so its children are tested against the sixth plane only.
        for (uint32_t mask = planeMask; mask; mask &= mask - 1) {
            const unsigned index = __builtin_ctz(mask);
            const BUPlane& plane = cam.maPlanes[index];
            if (GRClipIsOutside(plane, box.mCenter, box.mHalfExtents)) {
                if (keepNodes)
                    AppendNodesWithEntries(node, work.mFrustumCulled);
                return;
            }
            if (GRClipIsInside(plane, box.mCenter, box.mHalfExtents))
                planeMask &= ~(1u << index);
        }
        for (uint32_t mask = occluderMask; mask; mask &= mask - 1) {
            const unsigned index = __builtin_ctz(mask);
            const GRPrecalcOccluder& occluder = cam.maOccluders[index];
            bool outside = false;
            // A box outside any one plane of the occluder cannot be hidden by it, and neither can
            // the boxes within, so the occluder is dropped for the whole subtree.
            for (uint32_t p = 0; p < occluder.muiPlaneCount && !outside; ++p)
                outside = GRClipIsOutside(occluder.maPlanes[p], box.mCenter, box.mHalfExtents);
            if (outside) {
                occluderMask &= ~(1u << index);
            } else if (GRClipIsHiddenBy(occluder, box.mCenter, box.mHalfExtents)) {
                // The first occluder that hides the box is credited with every entry of the
                // subtree, and the walk stops here. Only main-view cameras keep the nodes, for the
                // later distance pass.
                AddSubtreeHidden(node, cam.maHiddenCounts[index], keepNodes ? &work.mOccluded : nullptr);
                return;
            }
        }
        // With nothing left to test, the whole subtree is visible and its nodes are taken over
        // without looking at their boxes.
        if (planeMask == 0 && occluderMask == 0) {
            AppendNodesWithEntries(node, work.mFullyVisible);
            return;
        }
        // The masks are stored as they stand after this node's tests, so the later work on its
        // entries can skip planes and occluders already settled.
        if (node->GetEntryCount() != 0)
            work.mPartial.Append({node, planeMask, occluderMask});
    }
    if (node->GetLeft())
        ProcessNode(node->GetLeft(), cam, work, planeMask, occluderMask);
    if (node->GetRight())
        ProcessNode(node->GetRight(), cam, work, planeMask, occluderMask);
}

void GRClipTreeBC::ProcessFullyVisibleNodeObjects(GRClipTreeNode* node, GRPrecalcClipCam& cam, GRClipCamWorkData& work)
{
    const uint32_t b = cam.muiCamMask;
    // Checked once for all of the node's entries, since AppendObjects writes without checking.
    work.mObjResults.CheckRoom(node->GetEntryCount());
    if (!(cam.muiFlags & GRClipCam::kFlagMainView)) {
        // Other views take no distances and leave the entries' shared masks and nearest distances
        // untouched, so they cannot disturb what main-view cameras record.
        auto unmeasured = [](const auto&) { return kGRClipUnmeasuredDistance; };
        AppendObjects<GRClipEntrySphereObj>(node, b, work, unmeasured);
        AppendObjects<GRClipEntryBoxObj>(node, b, work, unmeasured);
        return;
    }
    const float scale = cam.mfDistanceScale;
    const BUVector3& p = cam.mDistanceOrigin;
    auto seeWhole = [&](auto& e) { return SeeObjectWhole(e, cam); };
    AppendObjects<GRClipEntrySphereObj>(node, b, work, seeWhole);
    AppendObjects<GRClipEntryBoxObj>(node, b, work, seeWhole);
    // Simple spheres only get the camera's bit, of which the low 8 are kept; they add nothing to
    // the results.
    ForEachMatching<GRClipEntrySimpleSphere>(node, b, [&](auto& e) { e.mucVisibleCamMask |= static_cast<uint8_t>(b); });
    ForEachMatching<GRClipEntrySphere>(node, b, [&](auto& e) {
        work.mObjResults.Append({&e, GRClipEntryDistance(p, e) * scale});
    });
    ForEachMatching<GRClipEntryBox>(node, b, [&](auto& e) {
        work.mObjResults.Append({&e, GRClipEntryDistance(p, e) * scale});
    });
}

void GRClipTreeBC::ProcessFullyVisibleNodeEnv(GRClipTreeNode* node, uint32_t camMask, uint32_t flags,
                                              GRClipCamWorkData& work)
{
    const bool noInstances = (flags & GRClipCam::kFlagNoInstances) != 0;
    ForEachMatching<GRClipEntryBoxEnv>(node, camMask, [&](GRClipEntryBoxEnv& entry) {
        // Instances are left out for a camera that asks for none; the other environment entries
        // still pass.
        if (!(noInstances && entry.mucKind == GRCLIPENV_INSTANCE))
            work.mEnvResults.Append(&entry);
    });
}

void GRClipTreeBC::ProcessFustrumCulledNodes(GRPrecalcClipCam& cam, GRClipCamWorkData& work)
{
    // ProcessNode fills this array for main-view cameras only, so for other views there is nothing
    // to measure.
    MeasureNearestInNodes(work.mFrustumCulled, cam, false);
}

void GRClipTreeBC::ProcessOccludedNodes(GRPrecalcClipCam& cam, GRClipCamWorkData& work)
{
    // The true also sets the camera's bit in each entry's occluded mask, which tells hidden
    // objects from those merely out of view.
    MeasureNearestInNodes(work.mOccluded, cam, true);
}
