// Plane-set queries: the world-octree pieces inside a set of planes, found
// by the clip traversal's broad phase over the whole tree and handed back as
// owner lists in the caller's buffer. Ray casts and projected-shadow caches
// ask for them.
#include <new>

#include "Engine/Graphics/Clipping/GRClipEntryKinds.h"
#include "Engine/Graphics/Clipping/GRClipEntryTests.h"
#include "Engine/Graphics/Clipping/GRClipQueryResults.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/GROctreeBC.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace {

// Instances, then meshes, beyond these are dropped.
constexpr uint32_t kMaxQueryInstances = 256;
constexpr uint32_t kMaxQueryMeshes = 512;
// The projected-shadow caches query with this many bytes of list space.
constexpr uint32_t kShadowQueryBytes = 8192;
// With 8-byte pointers this is 768 * 8 = 6144 bytes, which also passes the strict size tests in
// QueryEnvironment.
static_assert((kMaxQueryInstances + kMaxQueryMeshes) * sizeof(void*) <= kShadowQueryBytes,
              "every mesh and instance pointer fits the shadow query area");
constexpr uint32_t kRaycastEnvKinds = 0x1;

// Owners found so far, meshes and instances apart.
struct Collected {
    // The arrays start uninitialised; only the elements below the two counts may be read.
    GRClippable* meshes[kMaxQueryMeshes];
    GRClippable* instances[kMaxQueryInstances];
    uint32_t meshCount = 0;
    uint32_t instanceCount = 0;

    void Add(GRClipEntryBoxEnv& entry)
    {
        // Everything that is not an instance counts as a mesh. Once an array is full, further
        // owners of that sort are ignored while the other sort is still collected.
        if (entry.mucKind == GRCLIPENV_INSTANCE) {
            if (instanceCount < kMaxQueryInstances)
                instances[instanceCount++] = entry.mpOwner;
        } else if (meshCount < kMaxQueryMeshes) {
            meshes[meshCount++] = entry.mpOwner;
        }
    }

    // Environment entries of a node that lie inside the planes of the mask.
    void AddNode(GRClipTreeNode* node, const BUPlane* planes, uint32_t planeMask)
    {
        GRClipEntryLink& list = node->GetList(GRClipEntryBoxEnv::kListIndex);
        // The list is a ring through its head, so an empty list ends the loop at once.
        for (GRClipEntryLink* at = list.mpNext; at != &list; at = at->mpNext) {
            GRClipEntryBoxEnv& entry = *GRClipEntryOf<GRClipEntryBoxEnv>(at);
            // A zero mask hides a piece from all cameras, and queries leave it out too.
            if (entry.muiRenderCamMask != 0 &&
                !GRClipIsCulled(planes, planeMask, entry.mBox.mCenter, entry.mBox.mHalfExtents))
                Add(entry);
        }
    }
};

// Each owner is cast down from the base clippable to its record type T. The destination must be
// aligned for pointers, and an empty list is reported as null rather than as a place in the
// buffer.
template <class T>
void CopyOwners(GRClippable* const* owners, uint32_t count, unsigned char* at, T**& list, uint32_t& listCount)
{
    T** out = reinterpret_cast<T**>(at);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<T*>(static_cast<GRClippableEnv*>(owners[i]));
    list = count ? out : nullptr;
    listCount = count;
}

} // namespace

void GRClippingMgrBC::ClipForRaycast(GRClipRaycastResults& results, unsigned char* buffer, unsigned int size,
                                     BUPlane* planes, unsigned int count, const BUVector3& origin,
                                     const BUVector3& /*direction*/, unsigned int kinds)
{
    // Without the kind bit the tree is still walked, but both lists stay empty.
    QueryEnvironment(results, buffer, size, planes, count, origin, (kinds & kRaycastEnvKinds) != 0);
}

void GRClippingMgrBC::ClipForProjectedShadows(GRClipShadowResults& results, unsigned char* buffer, unsigned int size,
                                              const BUPlane* planes, unsigned int count)
{
    QueryEnvironment(results, buffer, size, planes, count, BUVector3(0.0f, 0.0f, 0.0f), true);
}

// Dresses the planes up as a precalculated camera, runs the tree's broad phase with it and then
// tests the pieces of the nodes found. All scratch memory comes from the work buffer and is
// returned before the end, so the results point only into the caller's buffer.
void GRClippingMgrBC::QueryEnvironment(GRClipEnvQueryResults& results, unsigned char* buffer, unsigned int size,
                                       const BUPlane* planes, unsigned int count, const BUVector3& origin,
                                       bool collect)
{
    // Reset first, so a list that is not collected or does not fit reads as empty.
    results = GRClipEnvQueryResults();
    MMWorkBuffer& work = MTThreadMgr::GetWorkBuffer();
    auto* cam = new (work.Get(sizeof(GRPrecalcClipCam))) GRPrecalcClipCam;
    // Planes beyond the limit are ignored, which can only widen the searched space: pieces may be
    // added but not lost.
    cam->muiPlaneCount = count < GRPrecalcClipCam::kMaxPlanes ? count : GRPrecalcClipCam::kMaxPlanes;
    for (uint32_t i = 0; i < cam->muiPlaneCount; ++i)
        cam->maPlanes[i] = planes[i];
    cam->muiFlags = GRClipCam::kFlagQuery;
    cam->mDistanceOrigin = origin;
    cam->mfDistanceScale = 1.0f;
    cam->muiOccluderCount = 0;
    cam->muiCamIndex = 0;
    cam->muiCamMask = ~0u;
    // With no occluders and empty occluder masks, pieces hidden behind others are still found.
    cam->muiObjOccluderMask = cam->muiInstanceOccluderMask = cam->muiMeshOccluderMask = 0;
    auto* data = new (work.Get(sizeof(GRClipCamWorkData))) GRClipCamWorkData;
    const GRClipCamWorkData::Capacities capacities{mTree.GetNodeCount(), 0};
    const uint32_t areaSize = GRClipCamWorkData::GetNeededWorkSize(capacities, true);
    auto* area = static_cast<unsigned char*>(work.Get(areaSize));
    data->Init(area, capacities, false, true);
    mTree.BroadPhase(cam, data);
    if (collect) {
        auto* found = new (work.Get(sizeof(Collected))) Collected;
        // Plane mask 0 selects no plane, so the pieces of a fully visible node are taken without a
        // plane test. These nodes go first, so when an array fills up it is pieces of partly
        // visible nodes that drop out first.
        for (uint32_t i = 0; i < data->mFullyVisible.muiCount; ++i)
            found->AddNode(data->mFullyVisible.mpData[i], cam->maPlanes, 0);
        for (uint32_t i = 0; i < data->mPartial.muiCount; ++i) {
            const GRClipCamWorkData::PartialItem& item = data->mPartial.mpData[i];
            found->AddNode(item.mpNode, cam->maPlanes, item.muiPlaneMask);
        }
        const uint64_t meshBytes = uint64_t(found->meshCount) * sizeof(GROctreePrim*);
        const uint64_t instanceBytes = uint64_t(found->instanceCount) * sizeof(GROctreeObjInstance*);
        uint64_t used = 0;
        // A list is copied whole or not at all. With 64 bytes and 8-byte pointers, 5 meshes take
        // 40 and are copied; 3 instances would bring the total to exactly 64 and are left out.
        // With 10 meshes the mesh list is left out, used stays 0 and the 3 instances go to the
        // start of the buffer.
        if (meshBytes < size) {
            CopyOwners(found->meshes, found->meshCount, buffer, results.mppMeshes, results.muiMeshCount);
            used = meshBytes;
        }
        if (used + instanceBytes < size)
            CopyOwners(found->instances, found->instanceCount, buffer + used, results.mppInstances,
                       results.muiInstanceCount);
        // Blocks go back in the reverse of the order they were taken, each with the size it was
        // requested with.
        work.Free(sizeof(Collected), found);
    }
    work.Free(areaSize, area);
    work.Free(sizeof(GRClipCamWorkData), data);
    work.Free(sizeof(GRPrecalcClipCam), cam);
}
