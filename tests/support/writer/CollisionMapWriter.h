// Collision maps (environment sub-chunk 3004): a header sub-chunk (19 words
// and the material name table) and a data sub-chunk (octree node block,
// materials, triangles, shape records, primitives, instance lists,
// instances). The writer builds the octree itself: nodes split in eight
// until a leaf holds few enough triangles; an item goes into every leaf its
// box touches.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"

namespace romwriter {

constexpr uint32_t kChunkCollisionMap = CM_SUBCHUNK_ENV_COLLISION_MAP;

using Vec3 = std::array<float, 3>;
using Matrix = std::array<float, 16>;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The identity with this translation (row 3).
Matrix Translation(const Vec3& at);

struct CollisionMaterial {
    uint32_t crc = 0;
    uint16_t surface = 0;
    uint32_t flags = 0;
    uint32_t collisionFlags = 1;
    float friction = 0.5f;
    float restitutionWeight = 0.0f;
    float restitution = 0.0f;
};

// Plane and edge planes are worked out from the vertices: the normal is
// (v0 - v1) x (v0 - v2). flags are as stored (inner edges in bits 0-2,
// inner vertices 8-10, two-sided 16).
struct CollisionTriangle {
    uint32_t material = 0;
    std::array<Vec3, 3> vertices{};
    uint32_t flags = 0;
};

enum CollisionShapeKind : uint32_t { kShapeSphere = 0, kShapeSweptSphere = 1, kShapeBox = 2, kShapeHull = 3 };

// One shape record: kind, transform, then its floats (radius; radius and
// half height; half extents) or, for a hull, its stored definition.
struct CollisionShape {
    uint32_t kind = kShapeSphere;
    Matrix transform = kIdentity;
    std::vector<float> values;
    std::vector<uint8_t> hull;
};

// A primitive: its shape record and material; box is where the octree puts
// it (the default, everywhere, leaves the root's size to the other items;
// a box at 1e30 puts it in no leaf).
struct CollisionPrim {
    uint32_t shape = 0;
    uint32_t material = 0;
    Vec3 boxMin{-1e30f, -1e30f, -1e30f};
    Vec3 boxMax{1e30f, 1e30f, 1e30f};
};

struct CollisionInstance {
    Matrix placement = kIdentity;
    uint32_t list = 0;
    Vec3 boxMin{-1e30f, -1e30f, -1e30f};
    Vec3 boxMax{1e30f, 1e30f, 1e30f};
};

struct CollisionMap {
    uint16_t version = 4;
    std::vector<CollisionMaterial> materials;
    std::vector<CollisionTriangle> triangles;
    // Shapes and primitives are written one for one (the header's primitive count).
    std::vector<CollisionShape> shapes;
    std::vector<CollisionPrim> prims;
    std::vector<std::vector<uint32_t>> instanceLists;
    std::vector<CollisionInstance> instances;
    // A node with more triangles than this splits, down to maxDepth (0: the root is a leaf).
    uint32_t leafTriangles = 8;
    uint32_t maxDepth = 6;
};

// The two payloads, for fixtures that break them before wrapping.
struct CollisionMapParts {
    uint16_t version = 4;
    std::vector<uint32_t> header;
    std::vector<uint32_t> octree;
    Bytes lookup;
    Bytes data;
};

// The octree block is built from the map; the header words follow the
// payload. Fixtures may change either before CollisionMapChunk.
CollisionMapParts BuildCollisionMap(const CollisionMap& map);
// Header sub-chunk (version in its header) and data sub-chunk (the octree
// words, then the rest of the data).
ChunkWriter CollisionMapChunk(const CollisionMapParts& parts);
ChunkWriter CollisionMapChunk(const CollisionMap& map);

} // namespace romwriter
