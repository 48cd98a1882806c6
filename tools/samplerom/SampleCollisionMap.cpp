// The street's collision map follows the rendered world: the floor quad
// and the three wall instances, each wall a quad in the x-y plane
// around its placement. Walls are two-sided (seen from both sides of the
// street); the floor faces up.
#include "SampleCollisionMap.h"

#include "BaseUtils/BUCRC.h"
#include "SampleStreet.h"
#include "support/writer/CollisionMapWriter.h"

namespace {

using romwriter::CollisionTriangle;
using romwriter::Vec3;

using namespace samplestreet;
// Stored triangle flag: the triangle collides from both sides.
constexpr uint32_t kTwoSided = 0x10000;
constexpr uint32_t kGroundCollision = 0x1;

// Corners a, b, c, d in turn as two triangles; their front side is where
// (a - b) x (a - c) points.
void AddQuad(romwriter::CollisionMap& map, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint32_t flags)
{
    map.triangles.push_back(CollisionTriangle{0, {a, b, c}, flags});
    map.triangles.push_back(CollisionTriangle{0, {a, c, d}, flags});
}

} // namespace

romwriter::ChunkWriter SampleCollisionMap()
{
    romwriter::CollisionMap map;
    romwriter::CollisionMaterial ground;
    ground.crc = BUCRCGenerate("SampleStreetGround");
    ground.collisionFlags = kGroundCollision;
    map.materials.push_back(ground);
    const float f = kFloorHalfSize;
    const float x = kFloorCenter[0], y = kFloorCenter[1], z = kFloorCenter[2];
    AddQuad(map, {x - f, y, z - f}, {x - f, y, z + f}, {x + f, y, z + f}, {x + f, y, z - f}, 0);
    for (const auto& at : kWalls) {
        const float x0 = at[0] - kWallHalfWidth, x1 = at[0] + kWallHalfWidth;
        const float y0 = at[1] - kWallHalfHeight, y1 = at[1] + kWallHalfHeight;
        AddQuad(map, {x0, y0, at[2]}, {x0, y1, at[2]}, {x1, y1, at[2]}, {x1, y0, at[2]}, kTwoSided);
    }
    return romwriter::CollisionMapChunk(map);
}
