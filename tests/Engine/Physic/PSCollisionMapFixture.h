// Collision maps for tests: loading a written chunk, random triangle soups,
// and brute-force answers over every triangle of a map to compare the
// octree queries with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "support/writer/CollisionMapWriter.h"

namespace PSCollisionMapFixture {

constexpr EnvironmentHandle kHandle = 0x00030002u;

// Loads the chunk into a new map; loaded receives Load's answer.
inline std::unique_ptr<PSCollisionMap> Load(const romwriter::ChunkWriter& chunk, bool& loaded)
{
    // The bytes and the stream are locals that end with this call, so the returned map must not
    // depend on them afterwards.
    romwriter::Bytes bytes = chunk.Build();
    BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk root;
    auto map = std::make_unique<PSCollisionMap>(kHandle, 7);
    // Load runs only if the root chunk was read. The map is returned even on failure, so the
    // caller has to check loaded before using it.
    loaded = root.Read(stream) && map->Load(root, stream);
    return map;
}

inline std::unique_ptr<PSCollisionMap> Load(const romwriter::CollisionMap& description)
{
    bool loaded = false;
    auto map = Load(romwriter::CollisionMapChunk(description), loaded);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed load is reported
    // and the test goes on with the map as it is.
    EXPECT_TRUE(loaded);
    return map;
}

inline romwriter::CollisionTriangle Triangle(const romwriter::Vec3& a, const romwriter::Vec3& b,
                                             const romwriter::Vec3& c, uint32_t material = 0)
{
    romwriter::CollisionTriangle t;
    t.material = material;
    t.vertices = {a, b, c};
    return t;
}

// count small triangles of random orientation in the cube +- extent.
inline romwriter::CollisionMap RandomSoup(uint32_t count, float extent, float size, uint32_t seed)
{
    // A fixed seed repeats the same soup from run to run, so a failing query can be reproduced.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> where(-extent, extent);
    std::uniform_real_distribution<float> offset(-size, size);
    romwriter::CollisionMap map;
    map.materials.push_back({});
    map.materials[0].collisionFlags = 0x1;
    map.materials.push_back({});
    map.materials[1].collisionFlags = 0x2;
    for (uint32_t i = 0; i < count; ++i) {
        const romwriter::Vec3 c{where(random), where(random), where(random)};
        romwriter::Vec3 v[3];
        // Each vertex is offset from the centre by up to size per axis, so vertices can lie
        // outside the cube, as far as extent + size.
        for (auto& vertex : v)
            vertex = {c[0] + offset(random), c[1] + offset(random), c[2] + offset(random)};
        // Every seventh triangle, starting with the first, gets material 1 and so collision flag
        // 0x2 instead of 0x1. Every third gets flag 0x10000, and the two patterns coincide at
        // indices 0, 21, 42 and so on.
        map.triangles.push_back(Triangle(v[0], v[1], v[2], i % 7 == 0 ? 1 : 0));
        map.triangles.back().flags = i % 3 == 0 ? 0x10000 : 0;
    }
    return map;
}

inline PSRayIntersectIn Ray(const BUVector3& start, const BUVector3& vector, uint32_t mask = 0x1, float radius = 0.0f)
{
    // The vector is the whole path and not a unit direction: fraction 1 is its far end, so a ray
    // from y = 5 along -10 reaches y = 0 at 0.5.
    PSRayIntersectIn in;
    in.start = start;
    in.rayVector = vector;
    in.environmentMask = mask;
    in.radius = radius;
    return in;
}

// The nearest triangle hit over every triangle of the map.
struct BruteHit {
    bool hit = false;
    float fraction = 1.0f;
    PSEnvColTriangle* triangle = nullptr;
};

inline BruteHit BruteRay(const PSCollisionMap& map, const PSRayIntersectIn& in)
{
    BruteHit best;
    PSRayIntersectOut out;
    PSEnvColMaterial* material = nullptr;
    BUVector3 normal;
    for (uint32_t i = 0; i < map.GetTriangleCount(); ++i) {
        // best.fraction and best.triangle go into every call and nothing else in the loop writes
        // them, so the nearest hit so far carries over from one triangle to the next. out,
        // material and normal are scratch and are dropped.
        if (PSRequestUtils::CheckRayIntersectionNoRadius(*map.GetTriangle(i), in, out, best.fraction, material,
                                                         best.triangle, normal))
            best.hit = true;
    }
    return best;
}

} // namespace PSCollisionMapFixture
