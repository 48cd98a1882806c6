/*
 * Decides, for one clip camera, which entries of the tree's nodes it sees. NarrowPhase takes the
 * node lists in the camera's work data: entries of partially visible nodes are tested one by one
 * through PartialTest, fully visible nodes skip those tests, and a main view also processes the
 * culled and occluded nodes. Visible entries go to the object and environment results or are
 * marked in the entry itself. Entries hidden by each occluder are counted locally and added to the
 * camera's shared counters at the end.
 */
#include "Engine/Graphics/Clipping/3ds/GRClipTreeImp.h"

#include <type_traits>

#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/Clipping/GRClipCutNodeObjects.h"
#include "Engine/Graphics/Clipping/GRClipEntryKinds.h"
#include "Engine/Graphics/Clipping/GRClipEntryTests.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"

namespace {

// One partially visible node as a camera sees it: the planes and occluders
// still cutting the node, and where hidden entries are counted.
struct PartialTest {
    GRPrecalcClipCam& cam;
    GRClipCamWorkData& work;
    // Points to one counter per occluder, shared by the tests of all partially visible nodes of
    // this camera.
    uint32_t* hidden;
    // Only planes and occluders whose bits are set here are tested; the others are already settled
    // for the whole node.
    uint32_t planeMask;
    uint32_t occluderMask;

    // -1 culled, 0 visible, else 1 + the index of the occluder hiding it.
    template <class T>
    int Classify(const T& entry, uint32_t kindOccluders) const
    {
        const BUVector3& center = entry.Center();
        const BUVector3 extents = entry.Extents();
        // Planes come first, so an entry outside the view is never counted as hidden by an
        // occluder.
        if (GRClipIsCulled(cam.maPlanes, planeMask, center, extents))
            return -1;
        // An occluder must both cut this node and apply to this kind of entry: node mask 0x6 and
        // kind mask 0x3 leave only occluder 1.
        const int occluder = GRClipFindOccluder(cam, occluderMask & kindOccluders, center, extents);
        if (occluder < 0)
            return 0;
        ++hidden[occluder];
        // One is added so that occluder 0 gives 1 and cannot be mistaken for the visible result 0.
        return occluder + 1;
    }

    // Entries that share no bit with the camera's mask are passed over before any test, so they
    // leave no mark and no result.
    template <class T, class F>
    void ForEach(GRClipTreeNode* node, F&& f)
    {
        GRClipForEachInList<T>(node->GetList(T::kListIndex), [&](T& entry) {
            if (GRClipEntryCamMask(entry) & cam.muiCamMask)
                f(entry);
        });
    }

    // The choice is made once per node: if no occluder for objects cuts it, the whole list can
    // take the shorter path that tests planes only.
    template <class T>
    void Objects(GRClipTreeNode* node)
    {
        if (occluderMask & cam.muiObjOccluderMask)
            ObjectsBehindOccluders<T>(node);
        else
            ObjectsInPlanes<T>(node);
    }

    // Objects with only planes to pass.
    template <class T>
    void ObjectsInPlanes(GRClipTreeNode* node)
    {
        GRClipEntryLink& list = node->GetList(T::kListIndex);
        // Results are written straight through this cursor, so CheckRoom must have made room
        // beforehand. They become part of the results only with Commit.
        GRClipCamWorkData::ObjWorkResult* out = work.mObjResults.Cursor();
        if constexpr (std::is_same_v<T, GRClipEntrySphereObj>)
            out = GRClipCutNodeObjects::SeeSphereList(list, cam, planeMask, out);
        else
            out = GRClipCutNodeObjects::SeeList<T>(list, cam, planeMask, out);
        work.mObjResults.Commit(out);
    }

    // Both outcomes are left in the entry: a hidden object gets the camera's bit in the occluded
    // mask, a visible one in the visible mask, a culled one in neither. Only visible ones are
    // appended to the results.
    template <class T>
    void ObjectsBehindOccluders(GRClipTreeNode* node)
    {
        const uint16_t b = static_cast<uint16_t>(cam.muiCamMask);
        ForEach<T>(node, [&](T& entry) {
            const float distance = GRClipEntryDistance(cam.mDistanceOrigin, entry);
            // Updated before the test, so culled and hidden objects count towards the nearest
            // distance too; the nearest visible distance is changed only further down.
            entry.mfNearestDistance = std::min(entry.mfNearestDistance, distance);
            const int state = Classify(entry, cam.muiObjOccluderMask);
            if (state > 0)
                entry.muiOccludedCamMask |= b;
            if (state != 0)
                return;
            entry.muiVisibleCamMask |= b;
            entry.mfNearestVisibleDistance = std::min(entry.mfNearestVisibleDistance, distance);
            work.mObjResults.Append({&entry, distance});
        });
    }

    // For entries that keep no visibility state of their own here: a visible one is appended with
    // its distance, others leave no trace except in the hidden counts.
    template <class T>
    void Plain(GRClipTreeNode* node)
    {
        ForEach<T>(node, [&](T& entry) {
            if (Classify(entry, cam.muiObjOccluderMask) == 0)
                work.mObjResults.Append({&entry, GRClipEntryDistance(cam.mDistanceOrigin, entry)});
        });
    }

    // These spheres produce no result; the answer is the camera's bit in the entry's own mask,
    // which holds the low eight bits of the camera mask.
    void ApiSpheres(GRClipTreeNode* node)
    {
        ForEach<GRClipEntrySimpleSphere>(node, [&](GRClipEntrySimpleSphere& entry) {
            if (Classify(entry, cam.muiObjOccluderMask) == 0)
                entry.mucVisibleCamMask |= static_cast<uint8_t>(cam.muiCamMask);
        });
    }

    void Environment(GRClipTreeNode* node)
    {
        const bool noInstances = (cam.muiFlags & GRClipCam::kFlagNoInstances) != 0;
        ForEach<GRClipEntryBoxEnv>(node, [&](GRClipEntryBoxEnv& entry) {
            const bool instance = entry.mucKind == GRCLIPENV_INSTANCE;
            if (instance && noInstances)
                return;
            // Instances and other environment entries have separate occluder sets, so an occluder
            // can hide one kind and be ignored for the other.
            const uint32_t occluders = instance ? cam.muiInstanceOccluderMask : cam.muiMeshOccluderMask;
            if (Classify(entry, occluders) == 0)
                work.mEnvResults.Append(&entry);
        });
    }
};

// The first entries of a node's lists lie away from those of the node
// before: asked for while that one is tested, they are there when needed.
void PrefetchLists(const GRClipTreeNode* node)
{
    for (unsigned list = 0; list < GRCLIPLIST_COUNT; ++list)
        __builtin_prefetch(node->GetList(list).mpNext);
}

} // namespace

void GRClipTreeImp::ProcessPartiallyVisibleNodes(GRPrecalcClipCam& cam, GRClipCamWorkData& work, uint32_t* hidden)
{
    // A camera that is not a main view gets only sphere objects, plain spheres and environment
    // entries; the box lists and the simple spheres are left out.
    const bool mainView = (cam.muiFlags & GRClipCam::kFlagMainView) != 0;
    const bool objects = !(cam.muiFlags & GRClipCam::kFlagNoPartialObjects);
    for (uint32_t i = 0; i < work.mPartial.muiCount; ++i) {
        const GRClipCamWorkData::PartialItem& item = work.mPartial.mpData[i];
        PartialTest test{cam, work, hidden, item.muiPlaneMask, item.muiOccluderMask};
        GRClipTreeNode* node = item.mpNode;
        if (i + 1 < work.mPartial.muiCount)
            PrefetchLists(work.mPartial.mpData[i + 1].mpNode);
        // Reserves for all entries of the node at once, as an upper bound, since the list passes
        // below write without checking each entry.
        work.mObjResults.CheckRoom(node->GetEntryCount());
        if (objects)
            test.Objects<GRClipEntrySphereObj>(node);
        test.Plain<GRClipEntrySphere>(node);
        if (mainView) {
            if (objects)
                test.Objects<GRClipEntryBoxObj>(node);
            test.ApiSpheres(node);
            test.Plain<GRClipEntryBox>(node);
        }
        test.Environment(node);
    }
}

// Needs the camera's BeginClip to have set mpPrecalc, and the broad phase to have filled the node
// lists.
void GRClipTreeImp::NarrowPhase(GRClipCam* clipCam)
{
    GRPrecalcClipCam& cam = *clipCam->mpPrecalc;
    GRClipCamWorkData& work = *GetWorkData(clipCam->muiSlotIndex);
    uint32_t hidden[GRPrecalcClipCam::kMaxOccluders] = {};
    ProcessPartiallyVisibleNodes(cam, work, hidden);
    for (uint32_t i = 0; i < work.mFullyVisible.muiCount; ++i) {
        if (i + 1 < work.mFullyVisible.muiCount)
            PrefetchLists(work.mFullyVisible.mpData[i + 1]);
        ProcessFullyVisibleNodeObjects(work.mFullyVisible.mpData[i], cam, work);
        ProcessFullyVisibleNodeEnv(work.mFullyVisible.mpData[i], clipCam->muiCamMask, cam.muiFlags, work);
    }
    if (cam.muiFlags & GRClipCam::kFlagMainView) {
        ProcessFustrumCulledNodes(cam, work);
        ProcessOccludedNodes(cam, work);
    }
    for (unsigned i = 0; i < GRPrecalcClipCam::kMaxOccluders; ++i) {
        // Relaxed order is enough because only the sum matters. If occluder 2 hid five entries, 5
        // is added to counter 2, which EndClip later copies to the selected occluder of the same
        // index.
        if (hidden[i])
            cam.maHiddenCounts[i].fetch_add(hidden[i], std::memory_order_relaxed);
    }
}
