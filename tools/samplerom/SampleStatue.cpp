#include "SampleStatue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/KFStreamWriter.h"
#include "SampleBloomContext.h"
#include "SampleSkinVertex.h"
#include "support/writer/AnimWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplestatue {

namespace {

using namespace romwriter;

// The skeleton: Root on the floor, Tip one unit above it, Crown half a unit
// above Tip.
constexpr const char* kBoneNames[kBoneCount] = {"Root", "Tip", "Crown"};
constexpr float kTipHeight = 1.0f;
constexpr float kCrownHeight = 0.5f;

// The column: five rows of two vertices from the floor to the top, each
// row on one bone or shared by two. A vertex is its position, four bone
// slots of the palette and their weights out of 255.
struct ColumnRow {
    float height;
    float halfWidth;
    std::array<uint8_t, 2> bones;
    std::array<uint8_t, 2> weights;
};
constexpr ColumnRow kColumn[] = {{0.0f, 0.4f, {0, 0}, {255, 0}},
                                 {0.5f, 0.4f, {0, 0}, {255, 0}},
                                 {1.0f, 0.35f, {0, 1}, {128, 127}},
                                 {1.5f, 0.3f, {1, 2}, {128, 127}},
                                 {2.0f, 0.2f, {2, 2}, {255, 0}}};
constexpr uint32_t kRows = sizeof kColumn / sizeof kColumn[0];
constexpr std::array<float, 4> kColumnSphere = {0.0f, 1.0f, 0.0f, 1.5f};

// Keyframes: 30 frames a second; each key turns a bone about one axis and
// holds for a segment of 15 frames. Record type: rotation only, with a
// start key, an end key and the segment's length in frames.
constexpr float kFrameStep = 1.0f / 30.0f;
constexpr uint8_t kRotationKeys = 0x2 | 0x4 | 0x8 | 0x10;
constexpr float kQuaternionScale = 32767.0f;

// The sway loops for two seconds: the column turns a little about its
// foot while its top half leans left and right and the crown leans back.
// The bow, one second, played once, bends the top half forward and back;
// it has no key for Root.
const AnimDesc& Anim(Anim_e anim)
{
    static const AnimDesc kAnims[ANIM_COUNT] = {
        {"StatueSwayAnim",
         {{0, AXIS_Y, {0.0f, 0.25f, 0.0f, -0.25f, 0.0f}},
          {1, AXIS_Z, {0.0f, 0.3f, 0.0f, -0.3f, 0.0f}},
          {2, AXIS_Z, {0.0f, -0.25f, 0.0f, 0.25f, 0.0f}}}},
        {"StatueBowAnim", {{1, AXIS_X, {0.0f, 0.8f, 0.0f}}, {2, AXIS_X, {0.0f, 0.5f, 0.0f}}}},
    };
    return kAnims[anim];
}

uint32_t Segments(const AnimDesc& anim)
{
    return uint32_t(anim.tracks.front().angles.size() - 1);
}

float SegmentTime(const AnimDesc& anim)
{
    return float(anim.segmentFrames) * kFrameStep;
}

KFStreamWriter& Quaternion(KFStreamWriter& keys, Axis_e axis, float angle)
{
    std::array<float, 4> q = {0.0f, 0.0f, 0.0f, std::cos(angle / 2)};
    q[axis] = std::sin(angle / 2);
    keys.Align(2);
    for (const float value : q)
        keys.S16(int16_t(std::lround(value * kQuaternionScale)));
    return keys;
}

// One frame record a segment, each bone turning from its start angle to
// its end angle over the segment, then the end of the stream.
Bytes KeyStream(const AnimDesc& anim)
{
    KFStreamWriter keys;
    for (uint32_t s = 0; s < Segments(anim); ++s) {
        keys.Frame(float(s) * SegmentTime(anim), uint16_t(anim.tracks.size()));
        for (uint32_t track = 0; track < anim.tracks.size(); ++track) {
            const BoneTrack& bone = anim.tracks[track];
            keys.U8(kRotationKeys).U8(uint8_t(track));
            Quaternion(keys, bone.axis, bone.angles[s]);
            Quaternion(keys, bone.axis, bone.angles[s + 1]);
            keys.U8(anim.segmentFrames);
        }
    }
    keys.EndRecord(float(Segments(anim)) * SegmentTime(anim));
    return keys.Bytes();
}

void PutVertex(Bytes& out, float x, float z, const ColumnRow& row)
{
    sampleskin::PutVertex(out, {x, row.height, z}, {row.bones[0], row.bones[1], 0, 0},
                          {row.weights[0], row.weights[1], 0, 0});
}

// Two flat cards crossed on the column's axis, across and along the view
// it faces, so a figure seen from any side keeps its width.
constexpr uint32_t kCards = 2;

GeomLOD ColumnLOD()
{
    GeomLOD lod;
    for (uint32_t card = 0; card < kCards; ++card) {
        for (const ColumnRow& row : kColumn) {
            const float across = card == 0 ? row.halfWidth : 0.0f, along = card == 0 ? 0.0f : row.halfWidth;
            PutVertex(lod.vertices, -across, -along, row);
            PutVertex(lod.vertices, across, along, row);
        }
    }
    // Each card shows both faces, so a figure turned away is still whole: a
    // strip up its rows wound as the front faces the views, then one wound
    // the other way.
    for (uint32_t card = 0; card < kCards; ++card) {
        std::vector<uint16_t> front, back;
        for (uint16_t row = 0; row < kRows; ++row) {
            const uint16_t left = uint16_t(2 * (card * kRows + row)), right = uint16_t(left + 1);
            front.insert(front.end(), {left, right});
            back.insert(back.end(), {right, left});
        }
        AppendStrip(lod.indices, front);
        AppendStrip(lod.indices, back);
    }
    GeomPrimitive primitive;
    primitive.materials = {0};
    primitive.vertexArrayWord = sampleskin::kVertexArrayWord;
    primitive.attribFlags = sampleskin::kBoneStreams;
    primitive.vertexCount = 2 * kRows * kCards;
    primitive.indexCount = uint32_t(lod.indices.size() / sizeof(uint16_t));
    primitive.palette = {0, 1, 2};
    primitive.skinning = sampleskin::kSkinned;
    lod.counts = {1, 0, 0};
    lod.primitives = {primitive};
    return lod;
}

} // namespace

SkeletonNames StatueSkeleton(NameCrcFn crc)
{
    SkeletonNames names;
    names.skeleton = crc(kSkeleton);
    for (uint32_t i = 0; i < kBoneCount; ++i)
        names.bones[i] = crc(kBoneNames[i]);
    return names;
}

ChunkWriter HierarchyLibrary(NameCrcFn crc)
{
    return HierarchyLibrary(StatueSkeleton(crc));
}

uint32_t BoneName(const SkeletonNames& names, uint32_t bone)
{
    return bone < kBoneCount ? names.bones[bone] : names.extra.at(bone - kBoneCount).name;
}

ChunkWriter HierarchyLibrary(const SkeletonNames& names)
{
    std::vector<HierarchyNode> nodes(kBoneCount + names.extra.size());
    for (uint32_t i = 0; i < kBoneCount; ++i)
        nodes[i].nameCRC = names.bones[i];
    nodes[1].parent = 0;
    nodes[1].local = TranslationMatrix(0.0f, kTipHeight, 0.0f);
    nodes[1].inverseBind = TranslationMatrix(0.0f, -kTipHeight, 0.0f);
    nodes[1].radius = 0.5f;
    nodes[2].parent = 1;
    nodes[2].local = TranslationMatrix(0.0f, kCrownHeight, 0.0f);
    nodes[2].inverseBind = TranslationMatrix(0.0f, -(kTipHeight + kCrownHeight), 0.0f);
    // The added bones, each after its parent; their places at rest in the
    // model's frame, to bind them.
    std::vector<std::array<float, 3>> rest = {
        {0.0f, 0.0f, 0.0f}, {0.0f, kTipHeight, 0.0f}, {0.0f, kTipHeight + kCrownHeight, 0.0f}};
    for (uint32_t i = 0; i < names.extra.size(); ++i) {
        const ExtraBone& bone = names.extra[i];
        const uint32_t index = kBoneCount + i;
        BU_ASSERT(bone.parent < index, "a bone follows its parent");
        const std::array<float, 3>& parent = rest[bone.parent];
        const std::array<float, 3> at = {parent[0] + bone.offset[0], parent[1] + bone.offset[1],
                                         parent[2] + bone.offset[2]};
        rest.push_back(at);
        nodes[index].nameCRC = bone.name;
        nodes[index].parent = uint16_t(bone.parent);
        nodes[index].local = TranslationMatrix(bone.offset[0], bone.offset[1], bone.offset[2]);
        nodes[index].inverseBind = TranslationMatrix(-at[0], -at[1], -at[2]);
    }
    // The rest pose decomposed: translation, rotation, scale.
    std::vector<std::array<float, 10>> transforms;
    for (const HierarchyNode& node : nodes)
        transforms.push_back({node.local[12], node.local[13], node.local[14], 0, 0, 0, 1, 1, 1, 1});
    const ResourceRecord record =
        HierarchyRecord(names.skeleton, {HierarchyNodesChunk(nodes), HierarchyTransformsChunk(transforms)});
    ResourceLibrary library;
    library.chunkType = kChunkHierarchyLibrary;
    library.records = {record};
    return ResourceLibraryChunk(library);
}

romwriter::Geometry Geometry(NameCrcFn crc, const Bytes& context)
{
    romwriter::Geometry column;
    column.sphere = kColumnSphere;
    column.materialNames = {{crc(kMaterial), 0}};
    MaterialDesc material;
    material.key = crc(kMaterial);
    material.contexts[0] = context;
    material.contexts[1] = samplebloom::BloomContext(context);
    column.materials = {MaterialChunk(material)};
    column.lods = {ColumnLOD()};
    return column;
}

ChunkWriter AnimLibrary(NameCrcFn crc, const uint32_t (&offsets)[ANIM_COUNT])
{
    ResourceLibrary library;
    library.chunkType = kChunkHAnimLibrary;
    for (uint32_t i = 0; i < ANIM_COUNT; ++i)
        library.records.push_back(AnimRecord(crc, StatueSkeleton(crc), Anim(Anim_e(i)), offsets[i]));
    return ResourceLibraryChunk(library);
}

float Duration(const AnimDesc& anim)
{
    return float(Segments(anim)) * SegmentTime(anim);
}

ResourceRecord AnimRecord(NameCrcFn crc, const SkeletonNames& names, const AnimDesc& anim, uint32_t offset)
{
    HAnimHeader header;
    header.skeleton = names.skeleton;
    header.duration = Duration(anim);
    header.period = kFrameStep;
    header.boneTracks = uint32_t(anim.tracks.size());
    header.moveBone = anim.moveBone;
    header.movePosition = anim.move;
    ResourceRecord record = HAnimRecord(crc(anim.name), header);
    record.header.name = anim.name;
    record.header.discardableOffset = offset;
    return record;
}

ChunkWriter AnimDataRecord(NameCrcFn crc, Anim_e which)
{
    return AnimDataRecord(StatueSkeleton(crc), Anim(which));
}

// The events, if any, with their records; the bone tracks name the
// skeleton's bones; the key stream follows. A loader pairs the records with
// the events in order, so they stop at the first event without one.
ChunkWriter AnimDataRecord(const SkeletonNames& names, const AnimDesc& anim)
{
    std::vector<ChunkWriter> parts;
    if (!anim.events.empty()) {
        std::vector<HAnimEvent> events;
        std::vector<ChunkWriter> params;
        bool paired = true;
        for (const AnimEventDesc& event : anim.events) {
            events.push_back({event.time, event.id, 0});
            paired = paired && !event.params.empty();
            if (paired)
                params.push_back(ParamBlockChunk(event.paramsName, event.params));
        }
        parts.push_back(HAnimEventsChunk(events, params));
    }
    std::vector<std::pair<uint32_t, uint32_t>> tracks;
    for (const BoneTrack& track : anim.tracks)
        tracks.push_back({BoneName(names, track.bone), 0});
    parts.push_back(HAnimTracksChunk(CM_SUBCHUNK_HANIM_BONE_TRACKS, tracks));
    ChunkWriter keys(CM_SUBCHUNK_HANIM_DATA);
    keys.Raw(KeyStream(anim));
    parts.push_back(keys);
    return HAnimDataRecord(parts);
}

ChunkWriter CueLibrary(NameCrcFn crc)
{
    constexpr uint32_t kKindKeyframes = 1;
    ResourceLibrary library;
    library.chunkType = kChunkAnimationCueLibrary;
    const std::pair<const char*, Anim_e> cues[] = {{kSwayCue, ANIM_SWAY}, {kBowCue, ANIM_BOW}};
    for (const auto& [name, anim] : cues) {
        ResourceRecord record = AnimCueRecord(crc(name), {{crc(Anim(anim).name), kKindKeyframes, 1.0f, 0}});
        record.header.name = name;
        library.records.push_back(record);
    }
    return ResourceLibraryChunk(library);
}

// One weight blender, Layer, over the cues Sway (child 0, looping) and Bow
// (child 1); its weight starts at 0, so Sway alone shows until the logic
// fades Bow in.
ChunkWriter TreeLibrary(NameCrcFn crc)
{
    constexpr uint32_t kCueLoops = 0x1;
    constexpr uint32_t kWeightBlend = 0x2;
    constexpr uint32_t kLinkCue = 1;
    AnimTree tree;
    tree.cueNames = {{crc("Sway"), 0}, {crc("Bow"), 1}};
    std::sort(tree.cueNames.begin(), tree.cueNames.end());
    tree.blenderNames = {{crc("Layer"), 0}};
    tree.cues = {{0, 0, crc(kSwayCue), kCueLoops}, {0, 1, crc(kBowCue), 0}};
    AnimTree::Blender layer;
    layer.children = 2;
    layer.mode = kWeightBlend;
    layer.weight = 0.0f;
    tree.blenders = {layer};
    tree.links = {{0, kLinkCue}, {1, kLinkCue}};
    ResourceRecord record = AnimTreeRecord(crc(kTree), tree);
    record.header.name = kTree;
    ResourceLibrary library;
    library.chunkType = kChunkAnimTreeLibrary;
    library.records = {record};
    return ResourceLibraryChunk(library);
}

} // namespace samplestatue
