// The navigation meshes of one world environment: triangle meshes with
// their adjacency and crossing costs, named triangle groups whose tuning
// comes from parameter blocks, and an octree over every triangle. Read from
// the environment's sub-chunk with every count, size and link checked; the
// package keeps the map and the navigation-mesh manager lists it.
//
//   NMNavMeshMap* map = new NMNavMeshMap(environment);
//   if (map->Load(chunk, stream)) gpNavMeshMgrPtr->Register(map);
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUCRCTable.h"
#include "BaseUtils/Math/BUDbvtNode.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Engine/NavMesh/NMNavOctreeInfo.h"
#include "Engine/NavMesh/NMNavRayIntersectIn.h"
#include "Engine/Package/EnvironmentHandle.h"

class BUSphere;
class BUStream;
class GLParamBlock;
class LDChunk;
struct BaseArgs;

struct NMNavMesh {
    static constexpr unsigned kHeaderSize = 24;

    // Kept as read; nothing here interprets it.
    uint8_t maHeader[kHeaderSize] = {};
    uint32_t muiTriCount = 0;
    // Inside one of the map's storage blocks.
    NMNavMeshTriInfos* mpTriangles = nullptr;
};

class NMNavMeshMap {
public:
    // Bytes of a file word.
    static constexpr uint32_t kWordSize = 4;

    using CRCTable = BUCRCTable<unsigned int, 4294967295u>;

    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // On file.
    static constexpr uint32_t kTriFileSize = 88;
    static constexpr uint16_t kFirstVersionWithSizes = 3;
    // Triangles are stored in blocks of about this many bytes; a larger
    // mesh has a block of its own.
    static constexpr uint32_t kBlockBytes = 0x20000;
    static constexpr uint32_t kMaxBlocks = 1000;
    // A leaf reference is {mesh, triangle}.
    static constexpr unsigned kOctreeEntryWords = 2;
    // Steps the neighbourhood of a hint triangle is searched before the
    // octree, and the most triangles those steps reach (1 + 3 + 6 + 12).
    static constexpr unsigned kNeighbourDepth = 3;
    static constexpr unsigned kMaxNeighbourVisits = 22;
    // Child masks of the upper and of the lower half along x, y and z.
    static constexpr uint32_t kuiOctreeNodePos[3][2] = {{0xAA, 0x55}, {0xCC, 0x33}, {0xF0, 0x0F}};

    explicit NMNavMeshMap(uint32_t environment) : muiEnvironment(environment) {}
    ~NMNavMeshMap() { Clear(); }
    NMNavMeshMap(const NMNavMeshMap&) = delete;
    NMNavMeshMap& operator=(const NMNavMeshMap&) = delete;

    // Reads the map's sub-chunk; false, with the map left empty, for one
    // that does not hold together.
    bool Load(LDChunk& chunk, BUStream& stream);
    void Clear();

    uint32_t GetNavMeshCount() const { return muiNavMeshCount; }
    // 0 and null past the meshes.
    uint32_t GetTriCount(unsigned int mesh) const;
    const NMNavMeshTriInfos* GetTriangles(unsigned int mesh) const;
    // The group's parameter record, or null (no such group, no block).
    const BaseArgs* GetGroupData(unsigned int group) const;
    // Releases the group's block and, for a record, makes a new one from it.
    void SetGroupData(unsigned int group, const BaseArgs* args);
    uint32_t GetGroupCount() const { return muiGroupCount; }
    // The value the map's data gives the group, kNone when none.
    uint32_t GetGroupValue(unsigned int group) const { return group < muiGroupCount ? mpGroups[group].value : kNone; }
    unsigned int FindGroupIndexFromCRC(unsigned int crc) const;
    unsigned int FindNavMeshIndexFromCRC(unsigned int crc, bool) const;

    // The triangle the segment origin .. origin + direction crosses, in the
    // given mesh or every mesh (NMNavOctreeInfo::kAllMeshes), into info; t
    // (the segment parameter, 1 for the whole segment) becomes the hit's.
    // Without nearest, a hint triangle of the mesh and its neighbourhood are
    // tried first and the octree walk stops at its first hit; with it, the
    // walk keeps the hit nearest the origin.
    void FindTriIdxFromRay(unsigned int mesh, const BUVector3& origin, const BUVector3& direction, unsigned int hint,
                           bool nearest, float& t, NMNavOctreeInfo& info) const;
    // Walks the octree node at the byte offset; true when it recorded a hit.
    bool CheckRayIntersection(uint32_t node, const NMNavRayIntersectIn& ray, NMNavOctreeInfo& info, float& t) const;
    // The first neighbour of triangle, up to depth steps away and not in
    // visited (room for kMaxNeighbourVisits), that the segment crosses.
    uint32_t FindTriIdxFromPointInNeighbors(const NMNavMesh& mesh, const NMNavMeshTriInfos& triangle,
                                            const BUVector3& origin, const BUVector3& direction, unsigned int depth,
                                            uint32_t* visited, uint32_t& visitedCount, float& t) const;
    // The hint triangle and its neighbourhood, else the nearest hit over
    // every loaded map (environment and mesh into the outputs).
    uint32_t FindNavMeshTriIdxFromRay(unsigned int mesh, const BUVector3& origin, const BUVector3& direction,
                                      unsigned int hint, bool noHint, EnvironmentHandle& environment,
                                      unsigned int& second) const;
    // The triangle whose centre is nearest p within radius; radius becomes
    // that distance, and stays as it was when nothing is found.
    void FindNearestTriIdxFromPoint(unsigned int mesh, const BUVector3& p, float& radius, NMNavOctreeInfo& info) const;
    // The point query's walk below the node at the byte offset; best is the
    // squared distance to beat.
    void GetNearestPrimInSphere(uint32_t node, const BUSphere& sphere, NMNavOctreeInfo& info, float& best) const;
    // True when the segment crosses the triangle no later than t, which then
    // becomes the hit's parameter.
    static bool HitsTriangle(const NMNavMeshTriInfos& triangle, const BUVector3& origin, const BUVector3& direction,
                             float& t);

    // The octree block as u32 words (LDOctreeBlock's layout), null when the
    // data had none; its root box is finite.
    const uint32_t* GetOctree() const { return mpOctree; }
    uint32_t GetOctreeWordCount() const { return muiOctreeWords; }
    // The root node's box; false without an octree.
    bool GetOctreeBox(BUVector3& min, BUVector3& max) const;
    uint32_t GetStorageBlockCount() const { return muiBlockCount; }

    uint32_t GetEnvironment() const { return muiEnvironment; }
    void SetNode(BUDbvtNode<NMNavMeshMap>* node) { mpNode = node; }
    BUDbvtNode<NMNavMeshMap>* GetNode() const { return mpNode; }
    // The navigation-mesh manager's list.
    NMNavMeshMap* mpNext = nullptr;

private:
    struct Group {
        uint32_t value = kNone;
        GLParamBlock* block = nullptr;
    };

    bool LoadGroupNames(LDChunk& chunk, BUStream& stream, uint32_t*& names);
    bool LoadMeshes(LDChunk& chunk, BUStream& stream);
    bool ReadMeshTable(LDChunk& chunk, BUStream& stream, uint16_t version, uint32_t count, uint32_t* sizes);
    bool PlanStorage(const uint32_t* sizes);
    bool ReadMesh(BUStream& stream, NMNavMesh& mesh, uint32_t triangles, NMNavMeshTriInfos* storage);
    bool LoadOctree(LDChunk& chunk, BUStream& stream);
    bool LoadGroupValues(LDChunk& values, LDChunk& parent, BUStream& stream, const uint32_t* names);
    void DetachUnusableGroups();
    // The triangle of a leaf reference; null when the reference is outside
    // the wanted mesh (kAllMeshes: any) or names nothing.
    const NMNavMeshTriInfos* Referenced(const uint32_t* reference, uint32_t wanted) const;
    // The walk keeps to the mesh asked for, not the mesh of an earlier hit:
    // a nearer triangle of another mesh still counts.
    bool CheckRayIntersection(uint32_t node, const NMNavRayIntersectIn& ray, uint32_t wanted, NMNavOctreeInfo& info,
                              float& t) const;
    void GetNearestPrimInSphere(uint32_t node, const BUSphere& sphere, uint32_t wanted, NMNavOctreeInfo& info,
                                float& best) const;
    void SearchLeafForPoint(uint32_t node, const BUSphere& sphere, uint32_t wanted, NMNavOctreeInfo& info,
                            float& best) const;

    NMNavMeshTriInfos** mpBlocks = nullptr;
    uint32_t muiBlockCount = 0;
    NMNavMesh* mpMeshes = nullptr;
    uint32_t muiNavMeshCount = 0;
    CRCTable mNavMeshCRCs;
    CRCTable mGroupCRCs;
    uint32_t muiGroupCount = 0;
    Group* mpGroups = nullptr;
    uint32_t* mpOctree = nullptr;
    uint32_t muiOctreeWords = 0;
    BUDbvtNode<NMNavMeshMap>* mpNode = nullptr;
    uint32_t muiEnvironment;
};
