// Every loaded navigation-mesh map, in a list and, for maps with an
// octree, in a tree of boxes so that a query can run over all loaded
// environments at once. Maps register as their packages load them and
// unregister when they go. Main thread and package loading threads: the
// lock serialises the list and the tree.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUDynBoundingVolumeTree.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Package/EnvironmentHandle.h"

class NMNavMeshMap;

class NMNavMeshMgr {
public:
    NMNavMeshMgr() = default;
    ~NMNavMeshMgr();
    NMNavMeshMgr(const NMNavMeshMgr&) = delete;
    NMNavMeshMgr& operator=(const NMNavMeshMgr&) = delete;

    // The map goes to the head of the list and, with an octree, gets a leaf
    // of its root box. A map already listed is left as it is.
    void Register(NMNavMeshMap* map);
    // A map not listed is ignored.
    void Unregister(NMNavMeshMap* map);

    // Over every map in the tree: the triangle the segment from .. to
    // crosses nearest from, or whose centre is nearest point within radius.
    // The map's environment and the mesh go to the outputs; all three are
    // -1 when nothing is found.
    uint32_t FindNearestTriIdxFromRay(const BUVector3& from, const BUVector3& to, EnvironmentHandle& environment,
                                      uint32_t& mesh);
    uint32_t FindNearestTriIdxFromPoint(const BUVector3& point, float radius, EnvironmentHandle& environment,
                                        uint32_t& mesh);

    NMNavMeshMap* GetFirstMap() const { return mpFirstMap; }
    const BUDynBoundingVolumeTree<NMNavMeshMap>& GetTree() const { return mTree; }
    uint32_t GetLeafCount() const { return muiLeafCount; }

private:
    bool IsListed(const NMNavMeshMap* map) const;

    // Protects the list, the tree and the leaf count.
    BUCriticalSection mCS;
    NMNavMeshMap* mpFirstMap = nullptr;
    BUDynBoundingVolumeTree<NMNavMeshMap> mTree;
    uint32_t muiLeafCount = 0;
};

// The manager of the running engine; null while there is none.
extern NMNavMeshMgr* gpNavMeshMgrPtr;
