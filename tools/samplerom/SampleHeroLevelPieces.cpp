/*
 * Turns lists of flat four-cornered pieces into what a level package needs: a drawn model for each
 * piece and one collision map for them all. The block and level builders produce the quads, and
 * the two Moved overloads shift pieces and objects by an offset before anything is written.
 * Drawing and collision read the same corners but cut them apart separately: the model draws each
 * quad from both sides, while the map marks upright quads with a flag and finds each piece's
 * material by index. Each quad has to be flat, since drawing splits it along corners 1 and 3 and
 * collision along corners 0 and 2.
 */
#include "SampleHeroLevelPieces.h"

#include <algorithm>
#include <cmath>

#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "SampleBloomContext.h"
#include "SampleSkinVertex.h"

namespace samplehero {

namespace {

using namespace romwriter;

constexpr uint32_t kTwoSided = 0x10000;

constexpr uint32_t kQuadCorners = 4;
// A quad's corners as a strip of two triangles wound one way, and as one
// wound the other way.
constexpr std::array<uint16_t, kQuadCorners> kQuadFront = {0, 1, 3, 2};
constexpr std::array<uint16_t, kQuadCorners> kQuadBack = {0, 3, 1, 2};

constexpr uint32_t kFloorColour = 0x707478FFu;
constexpr uint32_t kRampColour = 0xC8A860FFu;
constexpr uint32_t kPlatformColour = 0x4870C8FFu;
constexpr uint32_t kWallColour = 0xA05838FFu;

// Its normal, (a - b) x (a - c), is horizontal.
bool IsUpright(const Quad& q)
{
    const float u[3] = {q[0][0] - q[1][0], q[0][1] - q[1][1], q[0][2] - q[1][2]};
    const float v[3] = {q[0][0] - q[2][0], q[0][1] - q[2][1], q[0][2] - q[2][2]};
    // This is the normal's y part. The exact compare holds where corner 1 is straight above corner
    // 0, as in the block sides: u has no x or z, so both products are zero. Only the first three
    // corners are tested.
    return u[2] * v[0] - u[0] * v[2] == 0.0f;
}

// Every vertex hangs on the root alone.
void PutVertex(Bytes& out, const Vec3& at)
{
    // The full weight sits in the first bone slot, whose index 0 picks the single entry of the
    // primitive's palette.
    sampleskin::PutVertex(out, at, {0, 0, 0, 0}, {sampleskin::kFullWeight, 0, 0, 0});
}

// The sphere around every corner of the piece.
std::array<float, 4> Bounds(const Piece& piece)
{
    // The piece must have at least one quad, as the first corner seeds both limits.
    Vec3 low = piece.quads.front()[0], high = low;
    for (const Quad& quad : piece.quads)
        for (const Vec3& corner : quad)
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], corner[k]);
                high[k] = std::max(high[k], corner[k]);
            }
    const float dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
    // The centre is the middle of the bounding box and the radius half its diagonal: a flat 3 by 4
    // piece gets 2.5.
    return {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2,
            std::sqrt(dx * dx + dy * dy + dz * dz) / 2};
}

// Quads share no vertices, so each adds four. Vertex numbers are 16-bit, which limits a piece to
// 16383 quads.
GeomLOD PieceLOD(const Piece& piece)
{
    GeomLOD lod;
    uint16_t first = 0;
    for (const Quad& quad : piece.quads) {
        for (const Vec3& corner : quad)
            PutVertex(lod.vertices, corner);
        for (const std::array<uint16_t, kQuadCorners>& corners : {kQuadFront, kQuadBack}) {
            std::vector<uint16_t> strip;
            // For the second quad first is 4, so the strips are 4, 5, 7, 6 and 4, 7, 5, 6.
            for (const uint16_t corner : corners)
                strip.push_back(uint16_t(first + corner));
            AppendStrip(lod.indices, strip);
        }
        first = uint16_t(first + kQuadCorners);
    }
    GeomPrimitive primitive;
    primitive.materials = {0};
    primitive.vertexArrayWord = sampleskin::kVertexArrayWord;
    primitive.attribFlags = sampleskin::kBoneStreams;
    primitive.vertexCount = first;
    // The indices are held as bytes, hence the division; counting after the loop takes in whatever
    // AppendStrip wrote.
    primitive.indexCount = uint32_t(lod.indices.size() / sizeof(uint16_t));
    primitive.palette = {0};
    primitive.skinning = sampleskin::kSkinned;
    lod.counts = {1, 0, 0};
    lod.primitives = {primitive};
    return lod;
}

// The material of each kind of surface: the ground first, water after it
// when a piece is water, then the pieces' own.
std::vector<CollisionMaterial> Materials(NameCrcFn crc, const std::vector<Piece>& pieces)
{
    CollisionMaterial ground;
    ground.crc = crc("HeroLevelGround");
    ground.collisionFlags = kGroundCollision;
    // Ground must stay at index 0, which MaterialIndex falls back to.
    std::vector<CollisionMaterial> materials = {ground};
    for (const Piece& piece : pieces)
        if (piece.collisionFlags == kWaterCollision) {
            CollisionMaterial water;
            water.crc = crc("HeroLevelWater");
            water.collisionFlags = kWaterCollision;
            materials.push_back(water);
            break;
        }
    for (const Piece& piece : pieces)
        if (piece.material != nullptr) {
            CollisionMaterial own;
            own.crc = crc(piece.material);
            own.collisionFlags = piece.collisionFlags;
            // Pieces naming the same material each add an entry, but the lookup stops at the
            // first, so they should agree on their collision flags.
            materials.push_back(own);
        }
    return materials;
}

// A named piece matches by name; an unnamed one takes the first material with its collision flags,
// or the ground if none has them.
uint16_t MaterialIndex(NameCrcFn crc, const std::vector<CollisionMaterial>& materials, const Piece& piece)
{
    for (uint16_t i = 0; i < materials.size(); ++i) {
        const bool found = piece.material != nullptr ? materials[i].crc == crc(piece.material)
                                                     : materials[i].collisionFlags == piece.collisionFlags;
        if (found)
            return i;
    }
    return 0;
}

} // namespace

Quad Top(float minX, float maxX, float minZ, float maxZ, float y)
{
    // This order makes (a - b) x (a - c) point up; corners taken the other way round would turn
    // the floor's collision triangles over.
    return {Vec3{minX, y, minZ}, Vec3{minX, y, maxZ}, Vec3{maxX, y, maxZ}, Vec3{maxX, y, minZ}};
}

// The top and four sides, with no underside. The sides start at height 0, whatever the block's
// top.
std::vector<Quad> BlockQuads(const Block& block)
{
    const float x0 = block.minX, x1 = block.maxX, z0 = block.minZ, z1 = block.maxZ, y = block.top;
    return {Top(x0, x1, z0, z1, y),
            {Vec3{x0, 0, z0}, Vec3{x0, y, z0}, Vec3{x1, y, z0}, Vec3{x1, 0, z0}},
            {Vec3{x0, 0, z1}, Vec3{x0, y, z1}, Vec3{x1, y, z1}, Vec3{x1, 0, z1}},
            {Vec3{x0, 0, z0}, Vec3{x0, y, z0}, Vec3{x0, y, z1}, Vec3{x0, 0, z1}},
            {Vec3{x1, 0, z0}, Vec3{x1, y, z0}, Vec3{x1, y, z1}, Vec3{x1, 0, z1}}};
}

std::vector<Piece> LevelPieces()
{
    const float top = kLedge.top;
    std::vector<Quad> ramp = {{Vec3{kLaneMinX, kFloorY, kRampStartZ}, Vec3{kLaneMinX, top, kRampEndZ},
                               Vec3{kLaneMaxX, top, kRampEndZ}, Vec3{kLaneMaxX, kFloorY, kRampStartZ}}};
    // The ledge joins the ramp's piece, so both share one model, colour and bounding sphere.
    for (const Quad& quad : BlockQuads(kLedge))
        ramp.push_back(quad);
    const Quad wall = {Vec3{kWallX, kFloorY, kWallMinZ}, Vec3{kWallX, kWallHeight, kWallMinZ},
                       Vec3{kWallX, kWallHeight, kWallMaxZ}, Vec3{kWallX, kFloorY, kWallMaxZ}};
    return {{"HeroLevelFloor", kFloorColour, {Top(kFloorMinX, kFloorMaxX, kFloorMinZ, kFloorMaxZ, kFloorY)}},
            {"HeroLevelRamp", kRampColour, ramp},
            {"HeroLevelPlatform", kPlatformColour, BlockQuads(kPlatform)},
            {"HeroLevelWall", kWallColour, {wall}}};
}

std::vector<Piece> Moved(std::vector<Piece> pieces, const Vec3& by)
{
    for (Piece& piece : pieces)
        for (Quad& quad : piece.quads)
            for (Vec3& corner : quad)
                for (uint32_t k = 0; k < corner.size(); ++k)
                    corner[k] += by[k];
    return pieces;
}

std::vector<GameObjRecord> Moved(std::vector<GameObjRecord> objects, const Vec3& by)
{
    // Elements 12 to 14 of the matrix hold the position, so rotation and scale stay as they were.
    // Positions kept elsewhere in a record are not moved.
    constexpr uint32_t kPositionAt = 12;
    for (GameObjRecord& object : objects)
        for (uint32_t k = 0; k < by.size(); ++k)
            object.matrix[kPositionAt + k] += by[k];
    return objects;
}

ChunkWriter PiecesCollisionMap(NameCrcFn crc, const std::vector<Piece>& pieces)
{
    CollisionMap map;
    // Built before the triangles, which store indices into this list.
    map.materials = Materials(crc, pieces);
    for (const Piece& piece : pieces)
        for (const Quad& q : piece.quads) {
            const uint32_t flags = IsUpright(q) ? kTwoSided : 0;
            const uint16_t material = MaterialIndex(crc, map.materials, piece);
            // Both triangles start at corner 0 and keep the quad's winding, so they face the same
            // way.
            map.triangles.push_back(CollisionTriangle{material, {q[0], q[1], q[2]}, flags});
            map.triangles.push_back(CollisionTriangle{material, {q[0], q[2], q[3]}, flags});
        }
    return CollisionMapChunk(map);
}

Geometry PieceModel(NameCrcFn crc, const Piece& piece, const Bytes& context)
{
    Geometry model;
    model.sphere = Bounds(piece);
    // The same hash names the material and keys its description, so the two must stay equal.
    const uint32_t material = crc(piece.name);
    model.materialNames = {{material, 0}};
    MaterialDesc desc;
    desc.key = material;
    desc.flags = kMaterialDepthWrite;
    // The colour comes from the caller's context, not from the piece; the bloom context is derived
    // from that same one.
    desc.contexts[0] = context;
    desc.contexts[1] = samplebloom::BloomContext(context);
    model.materials = {MaterialChunk(desc)};
    model.lods = {PieceLOD(piece)};
    return model;
}

} // namespace samplehero
