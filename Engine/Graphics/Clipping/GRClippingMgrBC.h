// The visibility manager: the clip tree, one array of clip entries per
// entry kind with registration, unregistration and render-camera-mask
// changes of clippables (from any thread, under the manager lock), the
// once-a-frame array management, the API spheres with their handles, and up
// to 16 clip cameras with their handles and visible lists.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUHandle.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/Clipping/GRClipEntryArray.h"
#include "Engine/Graphics/Clipping/GRClipOccluderList.h"
#include "Engine/Graphics/Clipping/GRClipTree.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

class GROctreeImp;
struct GRClipEnvQueryResults;
struct GRClipRaycastResults;
struct GRClipShadowResults;

using ClippableSphereHandle = uint32_t;

class GRClippingMgrBC {
public:
    static constexpr unsigned kSimpleSphereHandles = 1024;
    static constexpr unsigned kMaxClipCams = GRClipTreeBC::kMaxClipCams;

    GRClippingMgrBC();
    ~GRClippingMgrBC();
    GRClippingMgrBC(const GRClippingMgrBC&) = delete;
    GRClippingMgrBC& operator=(const GRClippingMgrBC&) = delete;

    // An entry for the clippable, linked at the root at once when its mask
    // is not 0; its volume is set right after by the owner.
    template <class C>
    void RegisterClippable(C* clippable, GRClipObjType_e kind);
    void RegisterClippableObjSphere(GRClippableObjSphere* clippable, GRClipObjType_e kind)
    {
        RegisterClippable(clippable, kind);
    }
    // A world-octree piece: linked at the root, waiting to go down the tree.
    void RegisterEnvironment(GRClippableEnv* clippable, GRClipEnvKind_e kind, const BUBox& box, uint16_t mask);
    // Every primitive, then every instance, of a world octree, with the low
    // 16 bits of its render-camera mask; then their boxes and the octree's
    // registered flag.
    void RegisterEnvMap(GROctreeImp* octree);
    void UnregisterEnvMap(GROctreeImp* octree);
    template <class C>
    void UnregisterClippable(C* clippable);
    template <class C>
    void SetRenderCamMask(C* clippable, uint32_t mask);
    // A 3D object's entry by whether it is in the tree rather than by its
    // previous mask: a non-zero mask puts it at the front of the root's list
    // (distances reset) unless it is already in the tree, a zero mask takes
    // it out if it is there; the mask is stored either way.
    void PlaceObjInRoot(GRClippableObjSphere* clippable, uint32_t mask);
    // The manager lock, for a caller that changes an object and its children
    // in one step; it is re-entrant, so the operations above may be called
    // while it is held.
    BUCriticalSection& GetLock() { return mCS; }

    ClippableSphereHandle RegisterSimpleSphere(const BUVector3& center, float radius);
    void UnregisterSimpleSphere(ClippableSphereHandle handle);
    GRClippableSimpleSphere* GetSimpleSphere(ClippableSphereHandle handle);
    // Registered and seen by a clip since.
    bool IsSimpleSphereValid(ClippableSphereHandle handle);
    // Seen by a camera of the given main-camera visibility mask.
    bool IsSimpleSphereVisible(ClippableSphereHandle handle, uint32_t mainCamMask);

    // Start of every clip: arrays shrunk or compacted, per-frame fields
    // reset, and entries laid out again node by node when their lists have
    // scattered.
    void ManageEntryArrays();

    // A new clip camera in the first free slot; 0 when all 16 are taken.
    ClipCamHandle AllocClipCam();
    // Stale handles are ignored.
    void FreeClipCam(ClipCamHandle handle);
    GRClipCam* GetClipCam(ClipCamHandle handle) const { return mClipCamHandles.Get(handle); }
    uint32_t GetClipCamCount() const { return muiClipCamCount; }
    GRClipCam* GetClipCamInSlot(unsigned slot) const { return mapClipCams[slot]; }

    // A camera's visible lists of the last clip, valid until the next one;
    // null and a count of 0 for a stale handle.
    GRObjClipResult* GetVisibleClippableObjs(GRClipObjType_e kind, ClipCamHandle handle, uint32_t* count) const;
    GRClippable** GetVisibleEnvMeshes(ClipCamHandle handle, uint32_t* count) const;
    GRClippable** GetVisibleEnvInstances(ClipCamHandle handle, uint32_t* count) const;

    // Occluders of active packages. Registering a primitive that already has
    // an occluder does nothing. No lock: package activation calls these,
    // never during a clip.
    void RegisterOccluder(GROcclusionPrim* primitive, uint32_t camMask);
    void UnregisterOccluder(GROcclusionPrim* primitive) { mOccluders.RemoveOccluder(primitive); }
    GRClipOccluderList& GetOccluderList() { return mOccluders; }

    // World-octree primitives and instances inside the planes (at most 12),
    // fully visible nodes' pieces first: the mesh owners go to the start of
    // buffer when they take fewer bytes than size, the instance owners after
    // them when the total stays below size. A ray cast collects nothing
    // unless bit 0 of kinds is set.
    void ClipForRaycast(GRClipRaycastResults& results, unsigned char* buffer, unsigned int size, BUPlane* planes,
                        unsigned int count, const BUVector3& origin, const BUVector3& direction, unsigned int kinds);
    void ClipForProjectedShadows(GRClipShadowResults& results, unsigned char* buffer, unsigned int size,
                                 const BUPlane* planes, unsigned int count);

    GRClipTree& GetClipTree() { return mTree; }
    template <class T>
    GRClipEntryArray<T>& GetEntryArray();

protected:
    // Cameras without a reference camera first, then those with one, each
    // in slot order; the gaps of freed cameras close.
    void SortCameras();

    GRClipCam* mapClipCams[kMaxClipCams] = {};
    uint32_t muiClipCamCount = 0;
    // The precalculated cameras of the running clip, null otherwise.
    GRPrecalcClipCam* mpPrecalcCams = nullptr;

private:
    // Manages one array and keeps its entries in the order of the tree's lists.
    template <class T>
    void ManageEntryArray(GRClipEntryArray<T>& array);
    void QueryEnvironment(GRClipEnvQueryResults& results, unsigned char* buffer, unsigned int size,
                          const BUPlane* planes, unsigned int count, const BUVector3& origin, bool collect);
    template <class T>
    void UnlinkFromTree(T& entry);
    // Under the lock.
    void LinkEnvironment(GRClippableEnv* clippable, GRClipEnvKind_e kind, const BUBox& box, uint16_t mask);
    void UnlinkEnvironment(GRClippableEnv* clippable);

    GRClipEntryArray<GRClipEntrySphere> mSpheres;
    GRClipEntryArray<GRClipEntrySphereObj> mObjSpheres;
    GRClipEntryArray<GRClipEntrySimpleSphere> mSimpleSpheres;
    GRClipEntryArray<GRClipEntryBox> mBoxes;
    GRClipEntryArray<GRClipEntryBoxObj> mObjBoxes;
    GRClipEntryArray<GRClipEntryBoxEnv> mEnvBoxes;
    GRClipTree mTree;
    GRClipOccluderList mOccluders;
    BUHandle<GRClippableSimpleSphere, kSimpleSphereHandles> mSimpleSphereHandles;
    BUHandle<GRClipCam, kMaxClipCams> mClipCamHandles;
    // Guards the entry arrays, the links of entries joining or leaving the
    // tree, and the API-sphere handle table.
    BUCriticalSection mCS;
};

// The manager of the running engine, reached by game objects.
extern GRClippingMgrBC* gpClippingMgrPtr;
