#include "SampleFigure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "SampleBloomContext.h"
#include "SampleHeroLevelPieces.h"
#include "SampleSkinVertex.h"

namespace samplefigure {

namespace {

using namespace romwriter;
using sampleskin::kFullWeight;
using Vec3 = std::array<float, 3>;

// The body's palette: the slots its vertices name, in BodyBones order.
enum Slot_e : uint8_t { SLOT_ROOT, SLOT_SPINE, SLOT_HEAD, SLOT_LEFT_LEG, SLOT_RIGHT_LEG };
// Its colours, each a material for every way a face turns.
enum Colour_e : uint32_t { COLOUR_SUIT, COLOUR_TRIM, COLOUR_COUNT };
constexpr uint32_t kAxes = 3;
// How much of its colour a face keeps, by the axis it faces along (x, y,
// z): a figure is mostly seen from behind or from the side.
constexpr std::array<float, kAxes> kShade = {0.92f, 0.84f, 1.0f};

// A vertex's bones: up to two palette slots and their weights.
struct Skin {
    uint8_t slot;
    uint8_t weight;
    uint8_t otherSlot = SLOT_ROOT;
    uint8_t otherWeight = 0;
};
constexpr Skin kOnRoot = {SLOT_ROOT, kFullWeight};
constexpr Skin kOnSpine = {SLOT_SPINE, kFullWeight};
constexpr Skin kOnHead = {SLOT_HEAD, kFullWeight};
constexpr Skin kOnLeftLeg = {SLOT_LEFT_LEG, kFullWeight};
constexpr Skin kOnRightLeg = {SLOT_RIGHT_LEG, kFullWeight};
// The waist, shared by the root and the spine that bends above it.
constexpr Skin kWaist = {SLOT_ROOT, 128, SLOT_SPINE, 127};

// A box of the body: its corners, its colour, and the bones of its lower
// and of its upper corners.
struct Part {
    Vec3 min;
    Vec3 max;
    Colour_e colour;
    Skin lower;
    Skin upper;
};

// The body stands 1.8 tall on its feet, facing +z, the spine bending at
// 1.0 and the head turning at 1.5 as the statue's skeleton has them.
const std::vector<Part>& BodyParts()
{
    static const std::vector<Part> kParts = {
        {{-0.26f, 0.0f, -0.13f}, {-0.03f, 0.14f, 0.17f}, COLOUR_TRIM, kOnLeftLeg, kOnLeftLeg},  // left boot
        {{0.03f, 0.0f, -0.13f}, {0.26f, 0.14f, 0.17f}, COLOUR_TRIM, kOnRightLeg, kOnRightLeg},  // right boot
        {{-0.24f, 0.14f, -0.11f}, {-0.05f, 0.86f, 0.11f}, COLOUR_SUIT, kOnLeftLeg, kOnLeftLeg}, // left leg
        {{0.05f, 0.14f, -0.11f}, {0.24f, 0.86f, 0.11f}, COLOUR_SUIT, kOnRightLeg, kOnRightLeg}, // right leg
        {{-0.28f, 0.82f, -0.16f}, {0.28f, 0.98f, 0.16f}, COLOUR_TRIM, kOnRoot, kWaist},         // belt
        {{-0.3f, 0.98f, -0.19f}, {0.3f, 1.46f, 0.19f}, COLOUR_SUIT, kWaist, kOnSpine},          // torso
        {{-0.44f, 0.8f, -0.09f}, {-0.3f, 1.44f, 0.09f}, COLOUR_SUIT, kOnSpine, kOnSpine},       // left arm
        {{0.3f, 0.8f, -0.09f}, {0.44f, 1.44f, 0.09f}, COLOUR_SUIT, kOnSpine, kOnSpine},         // right arm
        {{-0.14f, 1.48f, -0.15f}, {0.14f, 1.78f, 0.15f}, COLOUR_SUIT, kOnHead, kOnHead},        // head
        {{-0.12f, 1.6f, 0.15f}, {0.12f, 1.68f, 0.17f}, COLOUR_TRIM, kOnHead, kOnHead},          // visor
    };
    return kParts;
}

// Room around the body for what its clips bend, as the column had.
constexpr std::array<float, 4> kBodySphere = {0.0f, 1.0f, 0.0f, 1.5f};

uint32_t Shade(uint32_t rgba, float keep)
{
    constexpr uint32_t kChannelMask = 0xFF;
    uint32_t shaded = rgba & kChannelMask; // alpha kept
    for (const uint32_t shift : {24u, 16u, 8u}) {
        const float channel = float((rgba >> shift) & kChannelMask) * keep;
        shaded |= uint32_t(std::lround(channel)) << shift;
    }
    return shaded;
}

// A face of a box: the side (low or high) it lies on along its axis, its
// four corners in turn, wound so that the side facing out is the one drawn.
std::array<Vec3, 4> FaceCorners(const Part& part, uint32_t axis, bool high)
{
    const uint32_t u = (axis + 1) % kAxes, v = (axis + 2) % kAxes;
    // Corners as (u, v) picks of low (0) or high (1), going round the
    // face; the high face goes round the other way.
    constexpr bool kRound[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::array<Vec3, 4> corners;
    for (uint32_t c = 0; c < 4; ++c) {
        const bool pickU = high ? kRound[c][1] : kRound[c][0];
        const bool pickV = high ? kRound[c][0] : kRound[c][1];
        corners[c][axis] = high ? part.max[axis] : part.min[axis];
        corners[c][u] = pickU ? part.max[u] : part.min[u];
        corners[c][v] = pickV ? part.max[v] : part.min[v];
    }
    return corners;
}

void PutCorner(Bytes& out, const Part& part, const Vec3& at)
{
    const Skin& skin = at[1] == part.min[1] ? part.lower : part.upper;
    sampleskin::PutVertex(out, at, {skin.slot, skin.otherSlot, 0, 0}, {skin.weight, skin.otherWeight, 0, 0});
}

// One primitive of a material: its vertices and strip, skinned through the
// palette; a strip starts on a four-byte boundary.
void AddPrimitive(GeomLOD& lod, uint32_t material, const Bytes& vertices, const Bytes& indices, uint16_t vertexCount,
                  const std::vector<uint32_t>& palette)
{
    constexpr size_t kIndexAlign = 4;
    GeomPrimitive primitive;
    primitive.materials = {uint8_t(material)};
    primitive.vertexAddress = uint32_t(lod.vertices.size());
    primitive.indexAddress = uint32_t(lod.indices.size());
    primitive.vertexArrayWord = sampleskin::kVertexArrayWord;
    primitive.attribFlags = sampleskin::kBoneStreams;
    primitive.vertexCount = vertexCount;
    primitive.indexCount = uint32_t(indices.size() / sizeof(uint16_t));
    primitive.palette = palette;
    primitive.skinning = sampleskin::kSkinned;
    lod.primitives.push_back(primitive);
    lod.vertices.insert(lod.vertices.end(), vertices.begin(), vertices.end());
    lod.indices.insert(lod.indices.end(), indices.begin(), indices.end());
    lod.indices.resize((lod.indices.size() + kIndexAlign - 1) / kIndexAlign * kIndexAlign, 0);
}

constexpr uint32_t kCorners = 4;

// One primitive a material, each its own vertices and strip.
GeomLOD PartsLOD(const std::vector<Part>& parts, uint32_t colours, const std::vector<uint32_t>& palette)
{
    GeomLOD lod;
    for (uint32_t material = 0; material < colours * kAxes; ++material) {
        const uint32_t axis = material % kAxes;
        Bytes vertices, indices;
        uint16_t first = 0;
        for (const Part& part : parts) {
            if (part.colour != material / kAxes)
                continue;
            for (const bool high : {false, true}) {
                for (const Vec3& corner : FaceCorners(part, axis, high))
                    PutCorner(vertices, part, corner);
                AppendStrip(indices, {first, uint16_t(first + 1), uint16_t(first + 3), uint16_t(first + 2)});
                first = uint16_t(first + kCorners);
            }
        }
        if (first != 0)
            AddPrimitive(lod, material, vertices, indices, first, palette);
    }
    lod.counts = {uint16_t(lod.primitives.size()), 0, 0};
    return lod;
}

// A point of a bone's frame placed in the model by the bone's rest frame
// (rows x, y, z, position).
Vec3 InModel(const Matrix& rest, const Vec3& at)
{
    constexpr uint32_t kRow = 4, kPositionRow = 3;
    Vec3 out;
    for (uint32_t i = 0; i < kAxes; ++i)
        out[i] = at[0] * rest[i] + at[1] * rest[kRow + i] + at[2] * rest[2 * kRow + i] + rest[kPositionRow * kRow + i];
    return out;
}

// A primitive's palette holds at most this many bones (the renderer's).
constexpr size_t kMaxPaletteBones = 19;

// The boxes of each colour, as many primitives as their bones need
// palettes.
GeomLOD BoneBoxesLOD(const std::vector<BoneBox>& boxes, uint32_t colours)
{
    GeomLOD lod;
    for (uint32_t material = 0; material < colours * kAxes; ++material) {
        const uint32_t axis = material % kAxes;
        Bytes vertices, indices;
        uint16_t first = 0;
        std::vector<uint32_t> palette;
        for (const BoneBox& box : boxes) {
            if (box.colour != material / kAxes)
                continue;
            auto at = std::find(palette.begin(), palette.end(), box.bone);
            if (at == palette.end() && palette.size() == kMaxPaletteBones) {
                AddPrimitive(lod, material, vertices, indices, first, palette);
                vertices.clear();
                indices.clear();
                first = 0;
                palette.clear();
            }
            at = std::find(palette.begin(), palette.end(), box.bone);
            if (at == palette.end())
                at = palette.insert(palette.end(), box.bone);
            const uint8_t slot = uint8_t(at - palette.begin());
            const Part part = {box.min, box.max, Colour_e(box.colour), kOnRoot, kOnRoot};
            for (const bool high : {false, true}) {
                for (const Vec3& corner : FaceCorners(part, axis, high))
                    sampleskin::PutVertex(vertices, InModel(box.rest, corner), {slot, 0, 0, 0}, {kFullWeight, 0, 0, 0});
                AppendStrip(indices, {first, uint16_t(first + 1), uint16_t(first + 3), uint16_t(first + 2)});
                first = uint16_t(first + kCorners);
            }
        }
        if (first != 0)
            AddPrimitive(lod, material, vertices, indices, first, palette);
    }
    lod.counts = {uint16_t(lod.primitives.size()), 0, 0};
    return lod;
}

// The model's materials: every colour in every shade, named after the
// model, writing depth as the level's pieces do.
// Flat-drawn materials take the renderer's colour into their one stage.
constexpr uint32_t kFlatDrawnStage = 0;
constexpr uint32_t kFlatDrawnWhite = 0xFFFFFFFFu;

Geometry Model(NameCrcFn crc, ColourContextFn colour, uint32_t modelCrc, const std::vector<uint32_t>& rgba,
               bool flatDrawn = false)
{
    Geometry model;
    for (uint32_t material = 0; material < rgba.size() * kAxes; ++material) {
        char name[32];
        std::snprintf(name, sizeof name, "%08X.Material%u", modelCrc, material);
        MaterialDesc desc;
        desc.key = crc(name);
        desc.flags = samplehero::kMaterialDepthWrite;
        desc.contexts[0] = colour(Shade(rgba[material / kAxes], kShade[material % kAxes]));
        desc.contexts[1] = samplebloom::BloomContext(desc.contexts[0]);
        if (flatDrawn) {
            desc.contexts[2] = colour(kFlatDrawnWhite);
            desc.context2Stage = kFlatDrawnStage;
        }
        model.materialNames.push_back({crc(name), material});
        model.materials.push_back(MaterialChunk(desc));
    }
    return model;
}

} // namespace

Geometry Body(NameCrcFn crc, ColourContextFn colour, uint32_t modelCrc, const Look& look, const BodyBones& bones)
{
    Geometry model = Model(crc, colour, modelCrc, {look.suit, look.trim});
    model.sphere = kBodySphere;
    model.lods = {
        PartsLOD(BodyParts(), COLOUR_COUNT, {bones.root, bones.spine, bones.head, bones.leftLeg, bones.rightLeg})};
    return model;
}

namespace {

Geometry BoxModel(NameCrcFn crc, ColourContextFn colour, uint32_t modelCrc, uint32_t rgba,
                  const std::array<float, 3>& size, bool flatDrawn)
{
    const float halfX = size[0], height = size[1], halfZ = size[2];
    Geometry model = Model(crc, colour, modelCrc, {rgba}, flatDrawn);
    model.sphere = {0.0f, height / 2, 0.0f, std::sqrt(halfX * halfX + height * height / 4 + halfZ * halfZ)};
    const Part box = {{-halfX, 0.0f, -halfZ}, {halfX, height, halfZ}, COLOUR_SUIT, kOnRoot, kOnRoot};
    model.lods = {PartsLOD({box}, 1, {0})};
    return model;
}

} // namespace

Geometry Box(NameCrcFn crc, ColourContextFn colour, uint32_t modelCrc, uint32_t rgba, const std::array<float, 3>& size)
{
    return BoxModel(crc, colour, modelCrc, rgba, size, false);
}

Geometry FlatDrawnBox(NameCrcFn crc, ColourContextFn colour, uint32_t modelCrc, uint32_t rgba,
                      const std::array<float, 3>& size)
{
    return BoxModel(crc, colour, modelCrc, rgba, size, true);
}

Geometry BoneBoxes(NameCrcFn crc, ColourContextFn colour, uint32_t modelCrc, const std::vector<uint32_t>& rgba,
                   const std::vector<BoneBox>& boxes, const std::array<float, 4>& sphere)
{
    Geometry model = Model(crc, colour, modelCrc, rgba);
    model.sphere = sphere;
    model.lods = {BoneBoxesLOD(boxes, uint32_t(rgba.size()))};
    return model;
}

} // namespace samplefigure
