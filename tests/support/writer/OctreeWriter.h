// World octrees (environment sub-chunk 3003): an optional name, the header
// (info record, and from version 5 its cube-map chunk), then the content
// chunks: materials, vertex and index buffers, primitives, objects,
// instances, light-map tables, instance light-map coordinates and the
// buffer bindings. Counts and offsets can be overridden for broken files.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/writer/ChunkWriter.h"

namespace romwriter {

constexpr uint32_t kOctreeNone = 0xFFFFFFFFu;

struct OctreeBox {
    std::array<float, 3> center{};
    std::array<float, 3> halfExtents{1, 1, 1};
};

// Vertex and index data of one primitive or object mesh.
struct OctreeMeshDesc {
    uint32_t material = 0;
    uint32_t vertexBuffer = 0;
    uint32_t vertexOffset = 0;
    uint32_t attribFlags = 0;
    uint32_t stride = 12;
    uint32_t format = 0;
    uint32_t vertexCount = 3;
    uint32_t indexBuffer = 0;
    uint32_t indexOffset = 0;
    uint32_t indexCount = 3;
    uint32_t flags = 0;
};

struct OctreePrimDesc {
    OctreeBox box;
    OctreeMeshDesc mesh;
    uint32_t lightMask = 0;
    uint32_t lightMap = kOctreeNone;
};

struct OctreeLODDesc {
    float switchThreshold = 1e30f;
    uint32_t flags = 0;
    std::vector<OctreeMeshDesc> meshes;
};

struct OctreeObjDesc {
    float lowerCull = 0.0f;
    float fadeInEnd = 0.0f;
    float upperCull = 1e30f;
    float fadeOutStart = 1e30f;
    std::vector<OctreeLODDesc> lods{OctreeLODDesc{}};
    int64_t claimedLODs = -1; // -1: the number of LODs
};

struct OctreeInstanceDesc {
    std::array<float, 3> translation{};
    OctreeBox box;
    uint32_t object = 0;        // index into the objects
    int64_t objectOffset = -1;  // -1: the object's offset in the objects chunk
    uint32_t flags = 0;
    uint32_t lightMask = 0;
    uint32_t lightMapTable = kOctreeNone;
};

struct OctreeDesc {
    bool withName = false;
    uint16_t headerVersion = 5;
    uint32_t infoType = 101;
    uint16_t infoVersion = 3;
    uint32_t flags = 0;
    uint32_t infoCubeMap = 0;
    OctreeBox box;
    std::vector<std::pair<uint32_t, uint32_t>> cubeMaps; // id, texture name
    int64_t claimedCubeMaps = -1;
    // Materials: the name table (name, index) and one chunk a material.
    std::vector<std::pair<uint32_t, uint32_t>> materialNames;
    std::vector<ChunkWriter> materials;
    uint16_t materialsVersion = 3;
    std::vector<Bytes> vertexBuffers;
    std::vector<Bytes> indexBuffers;
    std::vector<OctreePrimDesc> prims;
    std::vector<OctreeObjDesc> objs;
    std::vector<OctreeInstanceDesc> instances;
    std::vector<uint32_t> lightMapTables; // words of the light-map table chunk
    // Written only when not empty: an octree may have none.
    Bytes instanceUV;
    // Info counts; -1: the number written.
    int64_t infoPrims = -1, infoMaterials = -1, infoObjs = -1, infoInstances = -1;
    // The primitive bindings before the buffers.
    bool bindingsFirst = false;
};

// Offset of an object in the objects chunk.
uint32_t OctreeObjOffset(const OctreeDesc& octree, uint32_t object);
ChunkWriter OctreeChunk(const OctreeDesc& octree);

} // namespace romwriter
