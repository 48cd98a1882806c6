// The clip entries of the visibility manager: one array per entry kind,
// registration, unregistration and render-camera-mask changes of clippables
// (from any thread, under the manager lock), the once-a-frame array
// management, the API spheres with their handles, and the clip tree.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUHandle.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Graphics/Clipping/GRClipEntryArray.h"
#include "Engine/Graphics/Clipping/GRClipTree.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

using ClippableSphereHandle = uint32_t;

class GRClippingMgrBC {
public:
    static constexpr unsigned kSimpleSphereHandles = 1024;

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
    template <class C>
    void UnregisterClippable(C* clippable);
    template <class C>
    void SetRenderCamMask(C* clippable, uint32_t mask);

    ClippableSphereHandle RegisterSimpleSphere(const BUVector3& center, float radius);
    void UnregisterSimpleSphere(ClippableSphereHandle handle);
    GRClippableSimpleSphere* GetSimpleSphere(ClippableSphereHandle handle);
    // Registered and seen by a clip since.
    bool IsSimpleSphereValid(ClippableSphereHandle handle);
    // Seen by a camera of the given main-camera visibility mask.
    bool IsSimpleSphereVisible(ClippableSphereHandle handle, uint32_t mainCamMask);

    // Start of every clip: arrays shrunk or compacted, per-frame fields reset.
    void ManageEntryArrays();

    GRClipTree& GetClipTree() { return mTree; }
    template <class T>
    GRClipEntryArray<T>& GetEntryArray();

private:
    template <class T>
    void UnlinkFromTree(T& entry);

    GRClipEntryArray<GRClipEntrySphere> mSpheres;
    GRClipEntryArray<GRClipEntrySphereObj> mObjSpheres;
    GRClipEntryArray<GRClipEntrySimpleSphere> mSimpleSpheres;
    GRClipEntryArray<GRClipEntryBox> mBoxes;
    GRClipEntryArray<GRClipEntryBoxObj> mObjBoxes;
    GRClipEntryArray<GRClipEntryBoxEnv> mEnvBoxes;
    GRClipTree mTree;
    BUHandle<GRClippableSimpleSphere, kSimpleSphereHandles> mSimpleSphereHandles;
    // Guards the entry arrays, the links of entries joining or leaving the
    // tree, and the API-sphere handle table.
    BUCriticalSection mCS;
};

// The manager of the running engine, reached by game objects.
extern GRClippingMgrBC* gpClippingMgrPtr;
