// The audio occlusion map of one environment: acoustic materials, the
// triangles tagged with them under an octree, and the propagation graph.
// It is read from its package and checked whole: every count against its
// sub-chunk, every octree link and triangle reference against its block.
// A map in the occlusion manager's list takes part in ray tests and paths.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUCRCTable.h"
#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Audio2/ADPropagationGraph.h"

class BUStream;
class LDChunk;
struct ADRayIntersectionIn;
struct ADRayIntersectionOut;

struct ADOcclusionMaterial {
    // Flags: a material with this bit is passed over by ray tests.
    static constexpr uint32_t kFlagIgnored = 0x1;

    uint32_t muiFlags = 0;
    // 0 opaque, 1 transparent.
    float mfTransmission = 0.0f;
};

// One triangle: its plane and the three edge planes a point of the plane
// lies inside of; the material index is below the map's material count.
struct ADOcclusionPrim {
    // On file: material index, plane, nine unread words, edge planes, ray number.
    static constexpr unsigned kFileSize = 108;
    static constexpr unsigned kUnreadWords = 9;

    uint32_t muiMaterial = 0;
    BUPlane mPlane{BUVector3{}, 0.0f};
    BUPlane maEdges[3] = {BUPlane{BUVector3{}, 0.0f}, BUPlane{BUVector3{}, 0.0f}, BUPlane{BUVector3{}, 0.0f}};
    // The last ray tested against it.
    uint32_t muiRayNumber = 0;
};

class ADOcclusionMapBC {
public:
    using MaterialIndex = BUCRCTable<unsigned int, 4294967295u>;

    // The graph keeps at most this many nodes and connections.
    static constexpr uint32_t kMaxGraphNodes = 160;
    static constexpr uint32_t kMaxGraphConnections = 256;
    static constexpr int kNotFound = -1;

    ADOcclusionMapBC() = default;
    ~ADOcclusionMapBC() { Clear(); }
    ADOcclusionMapBC(const ADOcclusionMapBC&) = delete;
    ADOcclusionMapBC& operator=(const ADOcclusionMapBC&) = delete;

    // Reads the map's sub-chunk; false, with the map left empty, for one
    // that does not hold together.
    bool Load(LDChunk& chunk, BUStream& stream);
    void Clear();

    // Material index by name hash, or -1.
    int FindAudioOcclusionMatIndexFromCRC(uint32_t hash, bool) const;
    // An index past the materials is ignored; a change marks the occlusion
    // manager's state changed.
    void AudioOcclusionMaterialSetFlags(uint32_t index, uint32_t flags);
    // 0 past the materials.
    uint32_t AudioOcclusionMaterialGetFlags(uint32_t index) const;

    // Walks the octree from its root along the ray, recording hits after
    // the first `hits` until maxHits; a triangle already tested by this ray
    // (another leaf holds it too) is skipped. The nearest hit so far (its
    // parameter along the segment, 0..1) moves the nearest point.
    void CheckRayIntersection(const ADRayIntersectionIn& in, ADRayIntersectionOut* out, uint32_t& hits,
                              uint32_t maxHits, uint32_t rayNumber, BUVector3& nearestPoint, float& nearestT);

    uint32_t GetMaterialCount() const { return muiMaterialCount; }
    const ADOcclusionMaterial* GetMaterial(uint32_t index) const;
    uint32_t GetPrimCount() const { return muiPrimCount; }
    const ADOcclusionPrim* GetPrim(uint32_t index) const;
    // The octree block as u32 words (LDOctreeBlock's layout, a leaf entry
    // the byte offset of a primitive, index x 108); null without geometry.
    const uint32_t* GetOctree() const { return mpOctree; }
    uint32_t GetOctreeSize() const { return muiOctreeSize; }
    const ADPropagationGraph& GetGraph() const { return mGraph; }
    ADPropagationGraph& GetGraph() { return mGraph; }

    // The occlusion manager's list of active maps.
    ADOcclusionMapBC* mpNext = nullptr;

private:
    // The first sub-chunk's counts.
    struct Header {
        uint32_t total = 0; // octree block and material bytes
        uint32_t prims = 0;
        uint32_t octreeSize = 0;
        uint32_t materials = 0;
    };

    bool LoadMaterialIndex(LDChunk& chunk, BUStream& stream, Header& header);
    bool LoadGeometry(LDChunk& chunk, BUStream& stream, const Header& header);
    bool LoadGraph(LDChunk& chunk, BUStream& stream);
    static bool IsPrimOffset(const uint32_t* entry, const void* context);
    struct RayWalk;
    void WalkNode(uint32_t offset, RayWalk& walk);
    void TestLeaf(const uint32_t* node, RayWalk& walk);

    ADOcclusionPrim* mpPrims = nullptr;
    uint32_t muiPrimCount = 0;
    ADOcclusionMaterial* mpMaterials = nullptr;
    uint32_t muiMaterialCount = 0;
    MaterialIndex mMaterialIndex;
    uint32_t* mpOctree = nullptr;
    uint32_t muiOctreeSize = 0;
    ADPropagationGraph mGraph;
};
