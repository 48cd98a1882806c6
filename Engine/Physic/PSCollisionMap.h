// The static collision geometry of one environment: a loose octree whose
// leaves list collision triangles, placed primitives and instanced groups
// of primitives, and the surface materials they share, found by name hash.
// A map is loaded from its environment's collision-map chunk; every count,
// index and offset of the chunk is checked, and a map that fails a check
// stays empty (its queries find nothing). Queries: rays with and without
// radius walk the octree; the sphere gathering collects what a volume
// touches, each item once per query through the map's query stamp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Containers/BUCRCTable.h"
#include "BaseUtils/Math/BUDbvtNode.h"
#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Package/EnvironmentHandle.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColPrim.h"
#include "Engine/Physic/PSEnvColPrimInstances.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSOctreeNode.h"

class BUPlane;
class BUStream;
class LDChunk;
class PSShape;
struct CMConvexHullDef;
struct PSGetPrimInView;
struct PSGetPrimInVolume;
struct PSRayIntersectIn;
struct PSRayIntersectOut;
struct TestArcCircleCollisionIn;
struct TestArcCircleCollisionOutputData;

class PSCollisionMap {
public:
    static constexpr EnvironmentHandle kNoEnvironment = 0xFFFFFFFFu;
    static constexpr uint32_t kTrianglesPerPage = 1024;
    static constexpr uint32_t kFirstQueryStamp = 2000;
    // Stamps kept on triangles, primitives and instances: the low bits of the map's.
    static constexpr uint32_t kStampMask = 0xFFFF;
    // Material flags: the material changed since the last physics step.
    static constexpr uint32_t kMaterialChanged = 0x10000000;
    static constexpr int kNoMaterial = -1;

    using MaterialTable = BUCRCTable<unsigned int, 0xFFFFFFFFu>;

    explicit PSCollisionMap(EnvironmentHandle environment = kNoEnvironment, uint32_t identifier = 0);
    ~PSCollisionMap();
    PSCollisionMap(const PSCollisionMap&) = delete;
    PSCollisionMap& operator=(const PSCollisionMap&) = delete;

    // Reads the collision-map chunk. True when the map has geometry; false
    // when the data part is empty (only the material table is kept) or the
    // chunk fails a check (the map is left empty).
    bool Load(LDChunk& chunk, BUStream& stream);

    // The material index of a name hash, or kNoMaterial.
    int FindColMatIndexFromCRC(uint32_t crc) const;
    // Only a change of the disabled bit is stored; disabling purges the
    // material's collision flags from the contacts. Both raise the physics
    // world's material change flags.
    void ColMaterialSetFlags(uint32_t index, uint32_t flags);
    void ColMaterialSetCollisionFlags(uint32_t index, uint32_t flags);
    // Every material's kMaterialChanged bit cleared, once a step has seen them.
    void ClearMaterialChangedFlags();

    // Rays from the octree's root; fraction is in and out (a hit nearer than
    // it lowers it). True on a hit.
    bool CheckRayIntersectionNoRadius(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction);
    bool CheckRayIntersectionWithRadius(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction);
    // Leaves an arc query gathers at most.
    static constexpr uint32_t kMaxArcLeaves = 512;
    // The arc against the triangles, primitives and instances of the leaves
    // near it, each once: a touch nearer the centre than output's distance
    // replaces it. True when any did.
    bool TestArcCircleCollision(const TestArcCircleCollisionIn& arc, TestArcCircleCollisionOutputData& output);
    // Adds to leaves (up to capacity, count running) the leaves under node
    // that may meet the arc; false once the capacity is used up.
    bool GetArcCircleCollisionNodesBranch(uint32_t node, const TestArcCircleCollisionIn& arc, uint32_t* leaves,
                                          uint32_t capacity, uint32_t& count) const;
    // Adds what the request's sphere touches to its arrays, each item once,
    // up to their capacities; the request's totals grow.
    void GetPrimitivesInSphere(PSGetPrimInVolume& request);
    // Adds what lies in the view bounded by planes (normals outwards) to the
    // request's arrays, each item once, up to their capacities: triangles
    // facing the eye (or two-sided) with their clip flags, then instances
    // and primitive shapes of the leaves the view reaches.
    void GetEnvPrimitiveFromView(const BUPlane* planes, uint32_t planeCount, const BUVector3& eye,
                                 PSGetPrimInView& request);

    EnvironmentHandle GetEnvironmentHandle() const { return mhEnvironment; }
    void SetEnvironmentHandle(EnvironmentHandle handle) { mhEnvironment = handle; }
    uint32_t GetIdentifier() const { return muiIdentifier; }

    // The octree root: centre and half size on each axis.
    const BUVector3& GetRootCentre() const { return mRootCentre; }
    const BUVector3& GetRootHalfSize() const { return mRootHalfSize; }
    void SetRootBox(const BUVector3& centre, const BUVector3& halfSize)
    {
        mRootCentre = centre;
        mRootHalfSize = halfSize;
    }

    PSCollisionMap* GetNext() const { return mpNext; }
    void SetNext(PSCollisionMap* next) { mpNext = next; }
    // Null while the map is not in the world.
    BUDbvtNode<PSCollisionMap>* GetLeaf() const { return mpLeaf; }
    void SetLeaf(BUDbvtNode<PSCollisionMap>* leaf) { mpLeaf = leaf; }

    uint32_t GetTriangleCount() const { return muiTriangleCount; }
    uint32_t GetPageCount() const { return muiPageCount; }
    // Triangle t is slot t % kTrianglesPerPage of page t / kTrianglesPerPage.
    PSEnvColTriangle* GetTriangle(uint32_t index) const
    {
        return index < muiTriangleCount ? &mppPages[index / kTrianglesPerPage][index % kTrianglesPerPage] : nullptr;
    }
    uint32_t GetMaterialCount() const { return muiMaterialCount; }
    PSEnvColMaterial* GetMaterial(uint32_t index) const
    {
        return index < muiMaterialCount ? &mpMaterials[index] : nullptr;
    }
    // The position of a material of this map in its array, or kNoMaterial.
    int GetMaterialIndex(const PSEnvColMaterial* material) const;
    uint32_t GetPrimCount() const { return muiPrimCount; }
    PSEnvColPrim* GetPrim(uint32_t index) const { return index < muiPrimCount ? &mpPrims[index] : nullptr; }
    uint32_t GetInstanceCount() const { return muiInstanceCount; }
    PSEnvColPrimInstances* GetInstance(uint32_t index) const
    {
        return index < muiInstanceCount ? &mpInstances[index] : nullptr;
    }
    uint32_t GetInstanceListCount() const { return muiInstanceListCount; }
    uint32_t GetNodeCount() const { return muiNodeCount; }
    const PSOctreeNode* GetNode(uint32_t index) const { return index < muiNodeCount ? &mpNodes[index] : nullptr; }
    const MaterialTable& GetMaterialTable() const { return mMaterialTable; }
    uint32_t GetQueryStamp() const { return muiQueryStamp; }

    // Advances the query stamp and gives its low bits. When those wrap, the
    // stored stamps of every item are cleared first, so that no item can
    // carry the new value from an earlier query.
    uint32_t NextQueryStamp();

private:
    friend class PSCollisionMapLoader;
    friend class PSCollisionMapRayWalk;

    void Release();
    // The leaf lists of node, for the queries.
    PSEnvColTriangle* const* LeafTriangles(const PSOctreeNode& leaf) const
    {
        return mppLeafTriangles + leaf.firstTriangle;
    }
    PSEnvColPrim* const* LeafPrims(const PSOctreeNode& leaf) const { return mppLeafPrims + leaf.firstPrim; }
    PSEnvColPrimInstances* const* LeafInstances(const PSOctreeNode& leaf) const
    {
        return mppLeafInstances + leaf.firstInstance;
    }
    void GatherInSphere(uint32_t node, PSGetPrimInVolume& request, uint32_t stamp);
    // The arc against one leaf's items not yet stamped with stamp (stamp 0: every item).
    bool TestArcLeaf(const PSOctreeNode& leaf, const TestArcCircleCollisionIn& arc,
                     TestArcCircleCollisionOutputData& output, uint32_t stamp);
    void GatherLeafInSphere(const PSOctreeNode& leaf, PSGetPrimInVolume& request, uint32_t stamp);
    struct ViewGather;
    void ClipCollisionWithCamPlanes(uint32_t node, ViewGather& gather);
    void GatherLeafInView(const PSOctreeNode& leaf, ViewGather& gather);
    void ClearStamps();
    // Whether one of the instance's primitives has a material the mask takes.
    static bool InstancePasses(const PSEnvColPrimInstances& instance, uint32_t mask);

    PSCollisionMap* mpNext = nullptr;
    BUDbvtNode<PSCollisionMap>* mpLeaf = nullptr;
    PSEnvColTriangle** mppPages = nullptr;
    uint32_t muiPageCount = 0;
    uint32_t muiTriangleCount = 0;
    PSEnvColMaterial* mpMaterials = nullptr;
    uint32_t muiMaterialCount = 0;
    MaterialTable mMaterialTable;
    PSOctreeNode* mpNodes = nullptr;
    uint32_t muiNodeCount = 0;
    PSEnvColTriangle** mppLeafTriangles = nullptr;
    PSEnvColPrim** mppLeafPrims = nullptr;
    PSEnvColPrimInstances** mppLeafInstances = nullptr;
    // Every shape object back to back; mppShapes lists them for destruction.
    uint8_t* mpShapeBlock = nullptr;
    PSShape** mppShapes = nullptr;
    uint32_t muiShapeCount = 0;
    // Hull definitions and the stored bytes their arrays point into.
    CMConvexHullDef* mpHullDefs = nullptr;
    uint8_t* mpHullBytes = nullptr;
    PSEnvColPrim* mpPrims = nullptr;
    uint32_t muiPrimCount = 0;
    PSEnvColPrimInstances* mpInstances = nullptr;
    uint32_t muiInstanceCount = 0;
    PSEnvColPrimList* mpInstanceLists = nullptr;
    PSEnvColPrim** mppInstanceListPrims = nullptr;
    uint32_t muiInstanceListCount = 0;
    EnvironmentHandle mhEnvironment;
    BUVector3 mRootCentre{0.0f, 0.0f, 0.0f};
    BUVector3 mRootHalfSize{0.0f, 0.0f, 0.0f};
    // Guards the query stamp and the stamps of the items while a query
    // filters duplicates with them.
    BUCriticalSection mCS;
    uint32_t muiQueryStamp = kFirstQueryStamp;
    uint32_t muiIdentifier;
};
