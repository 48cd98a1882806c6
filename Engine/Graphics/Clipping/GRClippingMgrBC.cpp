/*
 * Gives each clippable an entry in the array of its type and links that entry at the tree's root,
 * from where the tree can move it. Removal runs the other way: the entry leaves its node first and
 * then its array. The low 16 bits of the render-camera mask decide whether an ordinary entry is
 * linked at all. Registration, removal and mask changes share mCS, while camera slots and
 * occluders are handled without it. API spheres and cameras are reached through handles, where 0
 * means failure.
 */
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"

#include <type_traits>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Graphics/3ds/GROctreeImp.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"

GRClippingMgrBC* gpClippingMgrPtr = nullptr;

namespace {

// Environment entries keep the low 16 bits of their octree's camera mask.
constexpr uint32_t kEnvMaskBits = 0xFFFF;

// The nodes of a subtree in the order the clip walks them: a node, its
// left subtree, then its right subtree.
template <class F>
void ForEachNodeInClipOrder(GRClipTreeNode* node, F& f)
{
    // Right links are followed by the loop and only left links by recursion, so a long chain of
    // right children costs no stack. A root A with left child B and right child C is visited as A,
    // B, C.
    for (; node; node = node->GetRight()) {
        f(node);
        ForEachNodeInClipOrder(node->GetLeft(), f);
    }
}

} // namespace

GRClippingMgrBC::GRClippingMgrBC()
{
    // A function-local static runs its initialiser once per process, however many managers are
    // built. It stands before mTree.Init so that the node class is initialised by the time the
    // tree sets itself up.
    static const bool pools = (GRClipTreeNode::StaticInit(), GRClippableSimpleSphere::StaticInit(), true);
    (void)pools;
    mTree.Init();
}

GRClippingMgrBC::~GRClippingMgrBC()
{
    // Frees the cameras nobody has freed; deleting the null of an empty slot does nothing.
    for (GRClipCam* cam : mapClipCams)
        delete cam;
}

// The array is picked at compile time. A new entry type needs its own branch: without one it falls
// to mEnvBoxes, whose type does not match the return type, and the build stops.
template <class T>
GRClipEntryArray<T>& GRClippingMgrBC::GetEntryArray()
{
    if constexpr (std::is_same_v<T, GRClipEntrySphere>)
        return mSpheres;
    else if constexpr (std::is_same_v<T, GRClipEntrySphereObj>)
        return mObjSpheres;
    else if constexpr (std::is_same_v<T, GRClipEntrySimpleSphere>)
        return mSimpleSpheres;
    else if constexpr (std::is_same_v<T, GRClipEntryBox>)
        return mBoxes;
    else if constexpr (std::is_same_v<T, GRClipEntryBoxObj>)
        return mObjBoxes;
    else
        return mEnvBoxes;
}

namespace {

// The entry keeps only the low 16 bits, so 0x1000F is stored as 0x000F and 0x10000 as 0. This is
// why the tests for tree membership also look at the low 16 bits alone. The clippable itself keeps
// the full value.
template <class T>
void StoreMask(T& entry, uint32_t mask)
{
    if constexpr (std::is_same_v<T, GRClipEntrySimpleSphere>)
        entry.muiSphereRenderCamMask = static_cast<uint16_t>(mask);
    else
        entry.muiRenderCamMask = static_cast<uint16_t>(mask);
}

// The entry's type selects which of the root's lists it joins. Object entries start again at the
// far distance, so distances from an earlier stay in the tree do not carry over.
template <class T>
void LinkAtRoot(T& entry, GRClipTreeNode* root)
{
    root->LinkFront(entry, T::kListIndex);
    if constexpr (std::is_base_of_v<GRClipEntryObjFields, T>)
        entry.mfNearestVisibleDistance = entry.mfNearestDistance = kGRClipFarDistance;
}

} // namespace

// Volume, kind and mask are filled in before the entry is linked, so the tree never receives a
// half-set entry. With a zero mask the entry exists but stays unlinked until SetRenderCamMask or,
// for object spheres, PlaceObjInRoot brings it in.
template <class C>
void GRClippingMgrBC::RegisterClippable(C* clippable, GRClipObjType_e kind)
{
    using T = typename C::EntryType;
    BUScopedLock lock(mCS);
    T* entry = GetEntryArray<T>().Insert(clippable);
    entry->SetVolume(typename T::Volume{});
    entry->mucKind = kind;
    StoreMask(*entry, clippable->muiRenderCamMask);
    if (clippable->muiRenderCamMask & 0xFFFFu)
        LinkAtRoot(*entry, mTree.GetRoot());
}

void GRClippingMgrBC::RegisterEnvironment(GRClippableEnv* clippable, GRClipEnvKind_e kind, const BUBox& box,
                                          uint16_t mask)
{
    BUScopedLock lock(mCS);
    LinkEnvironment(clippable, kind, box, mask);
}

void GRClippingMgrBC::RegisterEnvMap(GROctreeImp* octree)
{
    const uint16_t mask = uint16_t(octree->GetRenderCamMask() & kEnvMaskBits);
    {
        // One lock spans both loops, so other threads taking the lock find either none of the
        // octree's pieces or all of them.
        BUScopedLock lock(mCS);
        for (uint32_t i = 0; i < octree->GetPrimCount(); ++i)
            LinkEnvironment(&octree->GetPrims()[i], GRCLIPENV_MESH, octree->GetPrims()[i].mBox, mask);
        for (uint32_t i = 0; i < octree->GetInstanceCount(); ++i)
            LinkEnvironment(&octree->GetInstances()[i], GRCLIPENV_INSTANCE, octree->GetInstances()[i].mBox, mask);
    }
    octree->InitClippingData();
    // Raised only after every piece has its entry; UnregisterEnvMap lowers it before the first
    // piece goes.
    octree->SetRegistered(true);
}

void GRClippingMgrBC::UnregisterEnvMap(GROctreeImp* octree)
{
    octree->SetRegistered(false);
    BUScopedLock lock(mCS);
    for (uint32_t i = 0; i < octree->GetPrimCount(); ++i)
        UnlinkEnvironment(&octree->GetPrims()[i]);
    for (uint32_t i = 0; i < octree->GetInstanceCount(); ++i)
        UnlinkEnvironment(&octree->GetInstances()[i]);
}

// The caller holds the lock. A piece without an entry is skipped.
void GRClippingMgrBC::UnlinkEnvironment(GRClippableEnv* clippable)
{
    GRClipEntryBoxEnv* entry = clippable->GetEntry();
    if (entry == nullptr)
        return;
    UnlinkFromTree(*entry);
    mEnvBoxes.Release(entry);
}

void GRClippingMgrBC::LinkEnvironment(GRClippableEnv* clippable, GRClipEnvKind_e kind, const BUBox& box,
                                      uint16_t mask)
{
    GRClipEntryBoxEnv* entry = mEnvBoxes.Insert(clippable);
    entry->mucKind = kind;
    entry->mBox = box;
    entry->muiRenderCamMask = mask;
    clippable->muiRenderCamMask = mask;
    GRClipTreeNode* root = mTree.GetRoot();
    root->LinkFront(*entry, GRCLIPLIST_ENV);
    // Tells GRClippableEnv::SetBoundingVolume that the entry is still waiting in the root, so that
    // a box change widens the bounds of the new entries instead of the node's own.
    entry->mucFlags = GRClipEntry::kFlagNewlyAdded;
    root->IncludeNewEnvironment(box);
}

template <class T>
void GRClippingMgrBC::UnlinkFromTree(T& entry)
{
    // Kept in a local so that the stale mark below reaches the node the entry has just left. An
    // entry without a node is not in the tree and needs nothing.
    GRClipTreeNode* node = entry.mpNode;
    if (!node)
        return;
    node->UnlinkEntry(entry);
    // Adding environment pieces only widens a node's bounds, so after a removal they may be too
    // large and have to be worked out again.
    if constexpr (std::is_same_v<T, GRClipEntryBoxEnv>)
        node->MarkEnvBoundsStale();
}

template <class C>
void GRClippingMgrBC::UnregisterClippable(C* clippable)
{
    using T = typename C::EntryType;
    BUScopedLock lock(mCS);
    T* entry = clippable->GetEntry();
    if (!entry)
        return;
    // Unlinking comes before the release, or the node's list would still lead to an entry the
    // array has taken back.
    UnlinkFromTree(*entry);
    GetEntryArray<T>().Release(entry);
}

// Compares the clippable's previous mask with the new one and touches the tree only when the low
// 16 bits turn from zero to non-zero or back. Going from 15 to 3 just rewrites the mask, 15 to 0
// unlinks, and 0 to 3 links at the root. Without an entry only the clippable's mask changes, and a
// later registration reads it from there.
template <class C>
void GRClippingMgrBC::SetRenderCamMask(C* clippable, uint32_t mask)
{
    using T = typename C::EntryType;
    BUScopedLock lock(mCS);
    T* entry = clippable->GetEntry();
    if (entry) {
        const bool was = (clippable->muiRenderCamMask & 0xFFFFu) != 0;
        const bool now = (mask & 0xFFFFu) != 0;
        if (now && !was)
            LinkAtRoot(*entry, mTree.GetRoot());
        else if (!now && was)
            UnlinkFromTree(*entry);
        StoreMask(*entry, mask);
    }
    clippable->muiRenderCamMask = mask;
}

void GRClippingMgrBC::PlaceObjInRoot(GRClippableObjSphere* clippable, uint32_t mask)
{
    BUScopedLock lock(mCS);
    if (GRClipEntrySphereObj* entry = clippable->GetEntry()) {
        // The node pointer, not the old mask, says whether the entry is linked, so repeating a
        // call with the same mask neither links nor unlinks twice.
        const bool inTree = entry->mpNode != nullptr;
        const bool wanted = (mask & 0xFFFFu) != 0;
        if (wanted && !inTree)
            LinkAtRoot(*entry, mTree.GetRoot());
        else if (!wanted && inTree)
            UnlinkFromTree(*entry);
        StoreMask(*entry, mask);
    }
    clippable->muiRenderCamMask = mask;
}

// Builds a pooled sphere, its handle and its entry, and returns 0 if the sphere or the handle
// cannot be had.
ClippableSphereHandle GRClippingMgrBC::RegisterSimpleSphere(const BUVector3& center, float radius)
{
    GRClippableSimpleSphere* sphere = new GRClippableSimpleSphere;
    if (!sphere)
        return 0;
    ClippableSphereHandle handle;
    {
        BUScopedLock lock(mCS);
        // The handle is taken before the entry, so when the table is full only the sphere has to
        // be undone.
        handle = mSimpleSphereHandles.Allocate(sphere);
        if (handle == 0) {
            delete sphere;
            return 0;
        }
        GRClipEntrySimpleSphere* entry = mSimpleSpheres.Insert(sphere);
        entry->mucKind = GRCLIPOBJ_API_SPHERE;
        entry->SetVolume(BUSphere(BUVector3(0, 0, 0), 0.0f));
        entry->muiSphereRenderCamMask = static_cast<uint16_t>(sphere->muiRenderCamMask);
        // Makes IsSimpleSphereValid answer false until this field is back at 0.
        entry->mucPending = 1;
        if (sphere->muiRenderCamMask & 0xFFFFu)
            mTree.GetRoot()->LinkFront(*entry, GRCLIPLIST_SIMPLE_SPHERE);
    }
    // The entry was linked with a zero volume; going through the setter stores the real one and
    // tells the node about it.
    sphere->SetBoundingVolume(BUSphere(center, radius));
    return handle;
}

void GRClippingMgrBC::UnregisterSimpleSphere(ClippableSphereHandle handle)
{
    GRClippableSimpleSphere* sphere = GetSimpleSphere(handle);
    if (!sphere)
        return;
    // The entry points back at the sphere and the handle table points to it, so both let go before
    // the sphere is deleted.
    UnregisterClippable(sphere);
    {
        BUScopedLock lock(mCS);
        mSimpleSphereHandles.Release(handle);
    }
    delete sphere;
}

GRClippableSimpleSphere* GRClippingMgrBC::GetSimpleSphere(ClippableSphereHandle handle)
{
    BUScopedLock lock(mCS);
    return mSimpleSphereHandles.Get(handle);
}

bool GRClippingMgrBC::IsSimpleSphereValid(ClippableSphereHandle handle)
{
    const GRClippableSimpleSphere* sphere = GetSimpleSphere(handle);
    return sphere && sphere->GetEntry() && sphere->GetEntry()->mucPending == 0;
}

// True when the two masks share a bit: visible mask 4 against 6 gives true, against 3 false. A
// mainCamMask of 0 gives false.
bool GRClippingMgrBC::IsSimpleSphereVisible(ClippableSphereHandle handle, uint32_t mainCamMask)
{
    const GRClippableSimpleSphere* sphere = GetSimpleSphere(handle);
    return sphere && sphere->GetEntry() && (sphere->GetEntry()->mucVisibleCamMask & mainCamMask) != 0;
}

void GRClippingMgrBC::ManageEntryArrays()
{
    ManageEntryArray(mSpheres);
    ManageEntryArray(mObjSpheres);
    ManageEntryArray(mSimpleSpheres);
    ManageEntryArray(mBoxes);
    ManageEntryArray(mObjBoxes);
    ManageEntryArray(mEnvBoxes);
}

template <class T>
void GRClippingMgrBC::ManageEntryArray(GRClipEntryArray<T>& array)
{
    array.Manage();
    // Hands over the list heads node by node in the order of the clip's walk, first the main tree
    // and then the drain tree, so that entries can be laid out in the order they will be read.
    array.KeepListOrder([&](auto&& visit) {
        auto visitNode = [&](GRClipTreeNode* node) { visit(node->GetList(T::kListIndex)); };
        ForEachNodeInClipOrder(mTree.GetRoot(), visitNode);
        ForEachNodeInClipOrder(mTree.GetDrainRoot(), visitNode);
    });
}

ClipCamHandle GRClippingMgrBC::AllocClipCam()
{
    unsigned slot = 0;
    while (slot < kMaxClipCams && mapClipCams[slot] != nullptr)
        ++slot;
    if (slot == kMaxClipCams)
        return 0;
    GRClipCam* cam = new GRClipCam;
    if (cam == nullptr)
        return 0;
    // Handle and slot are separate: SortCameras may move the camera to another slot while its
    // handle stays the same. Both tables hold kMaxClipCams, so a free slot implies a free handle.
    const ClipCamHandle handle = mClipCamHandles.Allocate(cam);
    BU_ASSERT(handle != 0, "a free camera slot without a free handle");
    cam->muiHandle = handle;
    cam->muiSlotIndex = slot;
    mapClipCams[slot] = cam;
    ++muiClipCamCount;
    return handle;
}

void GRClippingMgrBC::FreeClipCam(ClipCamHandle handle)
{
    GRClipCam* cam = mClipCamHandles.Get(handle);
    if (cam == nullptr)
        return;
    BU_ASSERT(cam->muiSlotIndex < kMaxClipCams && mapClipCams[cam->muiSlotIndex] == cam, "clip camera out of its slot");
    mClipCamHandles.Release(handle);
    mapClipCams[cam->muiSlotIndex] = nullptr;
    --muiClipCamCount;
    delete cam;
}

// Slots holding A with a reference, nothing, B without and C with one become B, A, C, nothing.
// Slot indices kept across this call are out of date, while handles still work.
void GRClippingMgrBC::SortCameras()
{
    GRClipCam* sorted[kMaxClipCams] = {};
    unsigned count = 0;
    for (bool referenced : {false, true}) {
        for (GRClipCam* cam : mapClipCams) {
            if (cam != nullptr && (cam->mpReferenceCam != nullptr) == referenced)
                sorted[count++] = cam;
        }
    }
    BU_ASSERT(count == muiClipCamCount, "clip camera count out of step with the slots");
    // Slots past the count receive null from the zeroed array, and muiSlotIndex is rewritten
    // because FreeClipCam relies on it to find the slot.
    for (unsigned slot = 0; slot < kMaxClipCams; ++slot) {
        mapClipCams[slot] = sorted[slot];
        if (sorted[slot] != nullptr)
            sorted[slot]->muiSlotIndex = slot;
    }
}

GRObjClipResult* GRClippingMgrBC::GetVisibleClippableObjs(GRClipObjType_e kind, ClipCamHandle handle,
                                                          uint32_t* count) const
{
    const GRClipCam* cam = mClipCamHandles.Get(handle);
    // kind indexes the result arrays, so it is checked together with the handle. count is written
    // on every path and must not be null.
    if (cam == nullptr || kind >= GRCLIPOBJ_COUNT) {
        *count = 0;
        return nullptr;
    }
    *count = cam->mResult.maObjCounts[kind];
    return *count != 0 ? cam->mResult.mapObjLists[kind] : nullptr;
}

GRClippable** GRClippingMgrBC::GetVisibleEnvMeshes(ClipCamHandle handle, uint32_t* count) const
{
    const GRClipCam* cam = mClipCamHandles.Get(handle);
    *count = cam != nullptr ? cam->mResult.muiMeshCount : 0;
    // A missing camera has already set the count to 0, so cam is dereferenced only when it exists.
    return *count != 0 ? cam->mResult.mppMeshes : nullptr;
}

GRClippable** GRClippingMgrBC::GetVisibleEnvInstances(ClipCamHandle handle, uint32_t* count) const
{
    const GRClipCam* cam = mClipCamHandles.Get(handle);
    *count = cam != nullptr ? cam->mResult.muiInstanceCount : 0;
    return *count != 0 ? cam->mResult.mppInstances : nullptr;
}

#define GR_CLIPPING_MGR_CLIPPABLE(C)                                                                                   \
    template void GRClippingMgrBC::RegisterClippable(C*, GRClipObjType_e);                                             \
    template void GRClippingMgrBC::UnregisterClippable(C*);                                                            \
    template void GRClippingMgrBC::SetRenderCamMask(C*, uint32_t);

// The template bodies live in this source file, so a new clippable class has to be listed here
// before other sources can link against it. GRClippableEnv gets no RegisterClippable, since it is
// registered with a kind and a box.
GR_CLIPPING_MGR_CLIPPABLE(GRClippableSphere)
GR_CLIPPING_MGR_CLIPPABLE(GRClippableObjSphere)
GR_CLIPPING_MGR_CLIPPABLE(GRClippableBox)
GR_CLIPPING_MGR_CLIPPABLE(GRClippableObjBox)
GR_CLIPPING_MGR_CLIPPABLE(GRClippableSimpleSphere)
template void GRClippingMgrBC::UnregisterClippable(GRClippableEnv*);
template void GRClippingMgrBC::SetRenderCamMask(GRClippableEnv*, uint32_t);

template GRClipEntryArray<GRClipEntrySphere>& GRClippingMgrBC::GetEntryArray();
template GRClipEntryArray<GRClipEntrySphereObj>& GRClippingMgrBC::GetEntryArray();
template GRClipEntryArray<GRClipEntrySimpleSphere>& GRClippingMgrBC::GetEntryArray();
template GRClipEntryArray<GRClipEntryBox>& GRClippingMgrBC::GetEntryArray();
template GRClipEntryArray<GRClipEntryBoxObj>& GRClippingMgrBC::GetEntryArray();
template GRClipEntryArray<GRClipEntryBoxEnv>& GRClippingMgrBC::GetEntryArray();

void GRClippingMgrBC::RegisterOccluder(GROcclusionPrim* primitive, uint32_t camMask)
{
    if (primitive->mpOccluder == nullptr)
        mOccluders.AddOccluder(primitive, camMask);
}
