// The pieces of the hero's fixture level (the floor, the ramp with its
// ledge, the platform and the wall) as quads, from which both the level's
// collision map and the models that show each piece are made, so what is
// drawn is what the hero walks on.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/CollisionMapWriter.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ModelWriter.h"

namespace samplehero {

using NameCrcFn = uint32_t (*)(const char*);

// The material flag of the level's models: they write depth.
constexpr uint32_t kMaterialDepthWrite = 0x800;

// Corners in turn; the collision side faces where (a - b) x (a - c) points.
using Quad = std::array<romwriter::Vec3, 4>;

// The collision flags of the ground, and of deep water, which the hero
// sinks into.
constexpr uint32_t kGroundCollision = 0x1;
constexpr uint32_t kWaterCollision = 0x100000;

struct Piece {
    const char* name;
    uint32_t colour; // 0xRRGGBBAA
    std::vector<Quad> quads;
    uint32_t collisionFlags = kGroundCollision;
    // A collision material of its own, by this name (null: the material of
    // its kind of surface), for level objects that change its flags.
    const char* material = nullptr;
};

// A horizontal quad facing up.
Quad Top(float minX, float maxX, float minZ, float maxZ, float y);
// The top and the four sides of a block standing on the floor.
std::vector<Quad> BlockQuads(const Block& block);

std::vector<Piece> LevelPieces();
// The pieces moved by an offset, for a level that joins them with others.
std::vector<Piece> Moved(std::vector<Piece> pieces, const romwriter::Vec3& by);
// The objects moved by an offset (their shapes and zones move with them).
std::vector<romwriter::GameObjRecord> Moved(std::vector<romwriter::GameObjRecord> objects, const romwriter::Vec3& by);
// The pieces' quads as one collision map: upright quads collide from both
// sides, the others from above; one material for each kind of surface.
romwriter::ChunkWriter PiecesCollisionMap(NameCrcFn crc, const std::vector<Piece>& pieces);
// A piece's model: its quads seen from both sides, in world coordinates,
// every vertex on the first bone of a skeleton standing at the origin. It
// writes depth, so what stands on it shows whichever is drawn first.
romwriter::Geometry PieceModel(NameCrcFn crc, const Piece& piece, const romwriter::Bytes& context);

} // namespace samplehero
