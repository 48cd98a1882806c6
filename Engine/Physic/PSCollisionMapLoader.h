// Reads a collision-map chunk into a PSCollisionMap: the header and the
// material name table, then the octree block, materials, triangles, shape
// records, primitives, instance lists and instances of the data part.
// Every count is checked against the bytes left before anything is sized
// by it, every index against its array and every octree offset against the
// node block (inside, word-aligned, each node reached once, bounded depth).
#pragma once

#include <cstddef>
#include <cstdint>

class BUMatrix;
class BUStream;
class BUVector3;
class LDChunk;
class PSCollisionMap;
class PSShape;

class PSCollisionMapLoader {
public:
    enum Result { kLoaded, kNoData, kBroken };

    // Alignment of the shape and hull blocks (vector-holding objects).
    static constexpr size_t kBlockAlign = 16;
    // Format version without the instance-list block.
    static constexpr unsigned kVersionWithoutInstanceLists = 3;
    static constexpr uint32_t kHeaderWords = 19;
    static constexpr uint32_t kLookupEntrySize = 8;
    static constexpr uint32_t kMaterialSize = 28;
    static constexpr uint32_t kTriangleSize = 108;
    static constexpr uint32_t kShapeRecordSize = 4 + 64;
    static constexpr uint32_t kPrimSize = 12;
    static constexpr uint32_t kListHeaderSize = 8;
    static constexpr uint32_t kInstanceSize = 96;
    static constexpr uint32_t kInstanceUnreadBytes = 24;
    static constexpr unsigned kMaxOctreeDepth = 32;

    PSCollisionMapLoader(PSCollisionMap& map, LDChunk& chunk, BUStream& stream)
        : mMap(map), mChunk(chunk), mStream(stream)
    {
    }
    Result Run();

private:
    // Header words.
    enum Word : uint32_t {
        kMaterialsEnd = 0,
        kTriangleCount = 1,
        kOctreeSize = 2,
        kMaterialCount = 3,
        kPrimCount = 8,
        kInstanceListsEnd = 10,
        kInstanceCount = 11,
        kInstanceListsStart = 12,
        kInstanceListCount = 13,
        kSphereCount = 14,
        kSweptSphereCount = 15,
        kBoxCount = 16,
        kHullCount = 17,
        kHullBytes = 18,
    };
    static constexpr unsigned kShapeKinds = 4;

    bool ReadHeader();
    bool ReadOctreeBlock();
    bool ReadMaterials();
    bool ReadTriangles();
    bool ReadShapes();
    bool ReadShape(uint32_t record, unsigned kind, size_t& blockUsed, size_t& hullUsed, unsigned& hullDefs);
    PSShape* MakeShape(unsigned kind, uint8_t* storage, size_t& hullUsed, unsigned& hullDefs);
    bool ReadPrims();
    bool ReadInstanceLists(unsigned version);
    bool ReadInstances();
    bool BuildOctree();
    bool BuildLeafLists();
    void PlaceInstance(uint32_t index);

    bool Fits(unsigned long long count, unsigned long long size) const;
    float ReadFloat();
    BUVector3 ReadVector();
    void ReadMatrix(BUMatrix& m);
    void Skip(uint32_t bytes);
    bool StreamOk() const;

    PSCollisionMap& mMap;
    LDChunk& mChunk;
    BUStream& mStream;
    LDChunk* mpData = nullptr;
    uint32_t mWords[kHeaderWords] = {};
    // The stored node block as words, freed when the loader ends.
    uint32_t* mpOctree = nullptr;
    uint32_t muiOctreeWords = 0;
    // Octree walk results: each leaf's stored list positions (word index of
    // the first entry) for triangles, instances and primitives.
    uint32_t* mpLeafListStarts = nullptr;
    uint64_t mLeafItemTotals[3] = {};
    // Stored hull bytes read so far, against the header's budget.
    uint64_t mHullBytesCounted = 0;

public:
    ~PSCollisionMapLoader();
    PSCollisionMapLoader(const PSCollisionMapLoader&) = delete;
    PSCollisionMapLoader& operator=(const PSCollisionMapLoader&) = delete;
};
