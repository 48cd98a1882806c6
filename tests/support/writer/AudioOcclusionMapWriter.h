// An environment's audio occlusion map (sub-chunk 3006): the header with
// the material index, the geometry (octree words, materials, triangles)
// and the propagation graph. The header's counts are computed from the
// lists unless a fixture overrides them to describe a broken map.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/writer/ChunkWriter.h"

namespace romwriter {

struct AudioMaterial {
    uint32_t hash = 0;
    uint32_t flags = 0;
    float transmission = 0.0f;
};

// 108 bytes on file.
struct AudioOcclusionTriangle {
    uint32_t material = 0;
    float plane[4] = {};
    float edges[3][4] = {};
};

struct AudioGraphNode {
    float position[3] = {};
    float factor = 1.0f;
    uint32_t first = 0;
    uint32_t count = 0;
};

struct AudioGraphConnection {
    uint32_t target = 0;
    uint32_t value = 0;
};

struct AudioOcclusionMap {
    // Index entries {hash, material index} in the order given; the
    // materials' own hashes are used when empty.
    std::vector<AudioMaterial> materials;
    std::vector<std::pair<uint32_t, uint32_t>> index;
    std::vector<uint32_t> octree;
    std::vector<AudioOcclusionTriangle> triangles;
    bool geometry = true;
    std::vector<AudioGraphNode> nodes;
    std::vector<AudioGraphConnection> connections;
    bool graph = true;
    // Header overrides: total, primitive count, octree size, material count.
    std::optional<uint32_t> total, primCount, octreeSize, materialCount;
    // Graph header overrides.
    std::optional<uint32_t> nodeCount, connectionCount;
};

// A one-leaf octree (centre 0, half size 100) naming every triangle
// (offsets index x 108).
std::vector<uint32_t> AudioLeafOctree(uint32_t triangles);
// The triangle a, b, c (points as x, y, z): its plane and the edge planes
// a point of the plane is inside of (all three <= 0).
AudioOcclusionTriangle AudioTriangle(const float (&a)[3], const float (&b)[3], const float (&c)[3], uint32_t material);

// A room with a doorway: the wall z = 0, 20 wide (x -10..10) and 4 high
// (y 0..4), with a gap at x -1..1 (the doorway). Its left and right panels
// are two triangles each of material 0 (hash kRoomWall, transmission
// wallTransmission); an inner octree root (centre 0, 2, 0.5, half size 20)
// holds them in four leaves, each panel in both leaves of its half, so
// that a ray may meet a triangle twice. The graph: node 0 in the doorway
// (0, 1.5, 0) with factor doorFactor, node 1 outside (0, 1.5, -4), joined
// both ways.
constexpr uint32_t kRoomWall = 0xC0C0A001;
AudioOcclusionMap AudioDoorwayRoom(float wallTransmission, float doorFactor);
ChunkWriter AudioOcclusionMapChunk(const AudioOcclusionMap& map);

} // namespace romwriter
