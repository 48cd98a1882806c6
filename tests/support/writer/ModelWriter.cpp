/*
 * Serialises hierarchies, geometries, textures, fonts and text styles into versioned, nested
 * chunks. The ClassData functions build a resource's payload, and the matching Record functions
 * wrap it with a type and a name. A geometry's description can go into its class data, its
 * discardable record or both, as both paths share InfoChunk and AddDescription. No state is kept
 * between calls; the caller passes the data record number that goes with a geometry or texture.
 * FitBuffers must run after a LOD's primitives have their addresses and counts, and before the LOD
 * is written.
 */
#include "support/writer/ModelWriter.h"

#include <algorithm>

#include "support/writer/GeomBuffersFit.h"

namespace romwriter {

namespace {

constexpr uint32_t kChunkSubModels = CM_SUBCHUNK_GEOMETRY_SUB_MODELS;
constexpr uint32_t kChunkMorphNames = CM_SUBCHUNK_GEOMETRY_MORPH_NAMES;
constexpr uint32_t kChunkMorphData = CM_SUBCHUNK_GEOMETRY_MORPH_DATA;
constexpr uint32_t kChunkSoftBodyData = CM_SUBCHUNK_GEOMETRY_SOFT_BODY_DATA;
constexpr uint16_t kGeomInfoShortVersion = 7;
// From this version on a primitive starts with a material count and carries a padded material
// list; before it, the first word is the material itself.
constexpr uint16_t kSubMeshVersion = 10;

// Writes exactly count floats, with no length of its own, and returns the same chunk so that calls
// can be chained.
ChunkWriter& Floats(ChunkWriter& chunk, const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        chunk.F32(values[i]);
    return chunk;
}

ChunkWriter& Entries(ChunkWriter& chunk, const NameEntries& entries)
{
    for (const auto& [hash, value] : entries)
        chunk.U32(hash).U32(value);
    return chunk;
}

// Bytes the material list counts for, rounded up to a multiple of four: 5 materials give (5 + 3) /
// 4 * 4 = 8, and none give 0. Older versions count a flat 4 whatever the list holds.
// PrimitiveChunk pads to this size and InfoChunk adds it to its total, so the two must keep using
// the same rule.
uint32_t ListBytes(const GeomPrimitive& primitive)
{
    return primitive.version >= kSubMeshVersion ? (static_cast<uint32_t>(primitive.materials.size()) + 3) / 4 * 4 : 4;
}

ChunkWriter PrimitiveChunk(const GeomPrimitive& primitive)
{
    const bool subMeshes = primitive.version >= kSubMeshVersion;
    // An empty list is legal here and falls back to material 0, which avoids reading past its end.
    const uint8_t first = primitive.materials.empty() ? 0 : primitive.materials[0];
    ChunkWriter chunk(0, primitive.version);
    chunk.U32(subMeshes ? static_cast<uint32_t>(primitive.materials.size()) : first)
        .U32(primitive.vertexAddress)
        .U32(primitive.vertexArrayWord)
        .U32(primitive.attribFlags)
        .U32(primitive.attribWord)
        .U32(primitive.vertexCount)
        .U32(primitive.indexAddress)
        .U32(primitive.indexCount)
        .U32(static_cast<uint32_t>(primitive.palette.size()))
        .U32(primitive.morphOffset)
        .U32(primitive.skinning)
        .U32(primitive.flags)
        .U32(primitive.softBodyOffset);
    if (subMeshes) {
        Bytes list = primitive.materials;
        // Zero padding keeps the palette words that follow on a four-byte boundary: 5 materials
        // are followed by 3 zero bytes.
        list.resize(ListBytes(primitive), 0);
        chunk.Raw(list);
    }
    for (const uint32_t node : primitive.palette)
        chunk.U32(node);
    return chunk;
}

// The header's size depends on its version: 20 bytes from version 6, 2 + 4 + 2 + 8 = 16 at version
// 5, and 2 + 2 + 8 = 12 below that, where the middle count is left out. The counts are written as
// given and are not checked against the primitives, so the caller must keep them in step.
ChunkWriter LODChunk(const GeomLOD& lod)
{
    const uint16_t version = lod.headerVersion;
    ChunkWriter header(0, version);
    if (version > 5)
        header.U32(lod.counts[0]);
    else
        header.U16(lod.counts[0]);
    if (version > 4)
        header.U32(lod.counts[1]);
    if (version > 5)
        header.U32(lod.counts[2]);
    else
        header.U16(lod.counts[2]);
    header.U32(lod.index).U32(lod.flags);
    ChunkWriter chunk(0);
    chunk.Sub(header);
    for (const GeomPrimitive& primitive : lod.primitives)
        chunk.Sub(PrimitiveChunk(primitive));
    return chunk;
}

// Unlike LODChunk, this header is five full words whatever headerVersion says. The index and
// vertex buffers are always written, in that order, even when empty, because they have type 0 and
// only their position tells them apart.
ChunkWriter LODDataChunk(const GeomLOD& lod)
{
    ChunkWriter chunk(0);
    chunk.Sub(ChunkWriter(0).U32(lod.counts[0]).U32(lod.counts[1]).U32(lod.counts[2]).U32(lod.index).U32(lod.flags));
    chunk.Sub(ChunkWriter(0).Raw(lod.indices));
    chunk.Sub(ChunkWriter(0).Raw(lod.vertices));
    // The optional buffers are governed by their flags, not their size: a set flag with no bytes
    // still writes an empty chunk, and bytes without the flag are dropped.
    if (lod.withMorphData)
        chunk.Sub(ChunkWriter(kChunkMorphData).Raw(lod.morphData));
    if (lod.withSoftBodyData)
        chunk.Sub(ChunkWriter(kChunkSoftBodyData).Raw(lod.softBodyData));
    return chunk;
}

// Totals are gathered over all LODs before anything is written. A primitive adds four bytes per
// palette node plus its ListBytes: 3 nodes and 5 materials at version 10 add 12 + 8 = 20.
ChunkWriter InfoChunk(const Geometry& geometry, bool full)
{
    uint32_t primitives = 0;
    uint32_t dataBytes = 0;
    for (const GeomLOD& lod : geometry.lods) {
        for (const GeomPrimitive& primitive : lod.primitives) {
            ++primitives;
            dataBytes += 4 * static_cast<uint32_t>(primitive.palette.size()) + ListBytes(primitive);
        }
    }
    // A claimed size replaces the whole sum; the primitive count stays the real one.
    if (geometry.claimedDataBytes >= 0)
        dataBytes = static_cast<uint32_t>(geometry.claimedDataBytes);
    const uint32_t lods = geometry.claimedLODCount >= 0 ? static_cast<uint32_t>(geometry.claimedLODCount)
                                                        : static_cast<uint32_t>(geometry.lods.size());
    ChunkWriter info(0, geometry.infoVersion);
    Floats(info, geometry.sphere.data(), 4)
        .U32(geometry.word4)
        .U32(lods)
        .U32(static_cast<uint32_t>(geometry.materialNames.size()))
        .U32(geometry.morphCount);
    Floats(info, geometry.distances.data(), 4).U32(geometry.secondMorphCount).U32(primitives);
    // Only version 7 lacks the data size; leaving it out moves the words after it four bytes
    // forward.
    if (geometry.infoVersion != kGeomInfoShortVersion)
        info.U32(dataBytes);
    info.U32(primitives).U32(geometry.word16);
    // The short form still writes the material name count above, but not the entries themselves.
    if (full)
        Entries(info, geometry.materialNames);
    return info;
}

// The sub-chunks of a description, for the class data or a data record.
void AddDescription(ChunkWriter& chunk, const Geometry& geometry)
{
    for (const ChunkWriter& material : geometry.materials)
        chunk.Sub(material);
    ChunkWriter table(0);
    // Length and value take one byte each, so the table may hold at most 255 bytes.
    table.U8(static_cast<uint8_t>(geometry.byteTable.size())).U8(static_cast<uint8_t>(geometry.byteValue));
    table.Raw(geometry.byteTable);
    // Pads the two leading bytes plus the table to a multiple of four. With 3 table bytes, 5 % 4 =
    // 1, so pad runs 1, 2, 3 and adds three zeros, making 8. A remainder of 0 adds nothing.
    for (size_t pad = (2 + geometry.byteTable.size()) % 4; pad != 0 && pad < 4; ++pad)
        table.U8(0);
    chunk.Sub(table);
    for (const GeomLOD& lod : geometry.lods)
        chunk.Sub(LODChunk(lod));
    if (geometry.withMorphNames) {
        ChunkWriter names(kChunkMorphNames);
        chunk.Sub(Entries(names, geometry.morphNames));
    }
}

void AddSubModels(ChunkWriter& chunk, const Geometry& geometry)
{
    if (!geometry.withSubModels)
        return;
    ChunkWriter models(kChunkSubModels);
    models.U32(static_cast<uint32_t>(geometry.subModels.size()));
    for (const GeomSubModel& model : geometry.subModels) {
        // Each three-float vector is widened to 16 bytes with a zero word, so a sub-model takes 4
        // * 16 + 16 = 80 bytes.
        for (const auto& vector : model.vectors)
            Floats(models, vector.data(), 3).U32(0);
        models.U32(model.geometryCRC).U32(model.words[0]).U32(model.words[1]).U32(model.word);
    }
    chunk.Sub(models);
}

// Resources without a separate data record, such as hierarchies, fonts and text styles here, leave
// dataRecord at -1.
ResourceRecord Record(uint32_t type, uint32_t nameCRC, const ChunkWriter& classData, int dataRecord = -1)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = type;
    record.classData = classData;
    record.dataRecord = dataRecord;
    return record;
}

} // namespace

Matrix IdentityMatrix()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix TranslationMatrix(float x, float y, float z)
{
    Matrix matrix = IdentityMatrix();
    // The translation sits in elements 12 to 14, the last group of four.
    matrix[12] = x;
    matrix[13] = y;
    matrix[14] = z;
    return matrix;
}

ChunkWriter HierarchyNodesChunk(const std::vector<HierarchyNode>& nodes, uint16_t version, uint32_t headerWord,
                                float headerValue)
{
    ChunkWriter chunk(CM_SUBCHUNK_HIERARCHY_NODES, version);
    chunk.U32(static_cast<uint32_t>(nodes.size())).U32(headerWord).F32(headerValue);
    if (version >= 10)
        chunk.U32(0);
    NameEntries names;
    for (uint32_t i = 0; i < nodes.size(); ++i)
        names.emplace_back(nodes[i].nameCRC, i);
    // Sorts by hash, then by index for equal hashes. Only the name table is reordered: the nodes
    // keep their order, as parents refer to positions. Nodes with hashes 9 and 4 give the entries
    // (4, 1), (9, 0).
    std::sort(names.begin(), names.end());
    Entries(chunk, names);
    for (const HierarchyNode& node : nodes) {
        Floats(chunk, node.local.data(), 16);
        Floats(chunk, node.inverseBind.data(), 16);
        // Both forms take four bytes, so a node is 64 + 64 + 4 + 16 = 148 bytes in any version.
        // The 16-bit "no parent" value must be widened to kNoData in the older form, or it would
        // read as node 65535.
        if (version >= 11)
            chunk.U16(node.parent).U16(node.flags);
        else
            chunk.U32(node.parent == 0xFFFF ? kNoData : node.parent);
        Floats(chunk, node.offset.data(), 3).F32(node.radius);
    }
    return chunk;
}

ChunkWriter HierarchyVolumesChunk(uint32_t volumes, uint32_t primitives, const NameEntries& names, const Bytes& data,
                                  uint16_t version)
{
    ChunkWriter chunk(CM_SUBCHUNK_HIERARCHY_VOLUMES, version);
    chunk.U32(volumes).U32(primitives);
    // The name entries get no count of their own and the data follows them directly, so the caller
    // must make the entries agree with the two counts above.
    return Entries(chunk, names).Raw(data);
}

ChunkWriter HierarchyTransformsChunk(const std::vector<std::array<float, 10>>& transforms)
{
    ChunkWriter chunk(CM_SUBCHUNK_HIERARCHY_TRANSFORMS);
    for (const auto& transform : transforms)
        Floats(chunk, transform.data(), transform.size());
    return chunk;
}

ChunkWriter HierarchyExtraChunk(uint32_t count, const Bytes& data)
{
    return ChunkWriter(CM_SUBCHUNK_HIERARCHY_EXTRA).U32(count).Raw(data);
}

ChunkWriter HierarchyConstraintsChunk(const std::vector<HierarchyGroup>& groups, uint16_t version,
                                      uint32_t defaultGroup)
{
    ChunkWriter chunk(CM_SUBCHUNK_HIERARCHY_CONSTRAINTS, version);
    if (version >= 2)
        chunk.U32(defaultGroup);
    chunk.U32(static_cast<uint32_t>(groups.size()));
    for (const HierarchyGroup& group : groups) {
        const uint32_t count = group.claimedCount >= 0 ? static_cast<uint32_t>(group.claimedCount)
                                                       : static_cast<uint32_t>(group.constraints.size());
        chunk.U32(group.nameCRC).U32(count);
        for (const HierarchyConstraint& constraint : group.constraints) {
            chunk.U32(constraint.node).U32(constraint.flags);
            // Either bit brings in the four block words; bit 2 then adds two values and bit 4
            // three. A constraint is thus 8 words with flags 2, 9 with flags 4, and only 2 with
            // neither. When both bits are set, the test for 2 comes first and two values are
            // written.
            if (constraint.flags & 6) {
                for (const uint32_t word : constraint.block)
                    chunk.U32(word);
            }
            const size_t values = (constraint.flags & 2) ? 2 : (constraint.flags & 4) ? 3 : 0;
            for (size_t i = 0; i < values; ++i)
                chunk.U32(constraint.values[i]);
        }
    }
    return chunk;
}

ChunkWriter HierarchyFlagsChunk(uint32_t flags, uint16_t version, float scale)
{
    ChunkWriter chunk(CM_SUBCHUNK_HIERARCHY_FLAGS, version);
    chunk.U32(flags);
    if (version >= 2)
        chunk.F32(scale);
    return chunk;
}

ChunkWriter HierarchyClassData(const std::vector<ChunkWriter>& subs)
{
    ChunkWriter chunk(kChunkHierarchyData);
    for (const ChunkWriter& sub : subs)
        chunk.Sub(sub);
    return chunk;
}

ResourceRecord HierarchyRecord(uint32_t nameCRC, const std::vector<ChunkWriter>& subs)
{
    return Record(kResourceTypeHierarchy, nameCRC, HierarchyClassData(subs));
}

// Sub-models, when present, come before the information record in both forms. The full form ends
// with the description and writes no texture list; the short form has the texture list in its
// place.
ChunkWriter GeometryClassData(const Geometry& geometry, bool full)
{
    ChunkWriter chunk(kChunkGeometryData);
    AddSubModels(chunk, geometry);
    chunk.Sub(InfoChunk(geometry, full));
    if (full) {
        AddDescription(chunk, geometry);
        return chunk;
    }
    ChunkWriter textures(0);
    textures.U32(static_cast<uint32_t>(geometry.textures.size()));
    for (const uint32_t texture : geometry.textures)
        textures.U32(texture);
    return chunk.Sub(textures);
}

ChunkWriter GeometryDataRecord(const Geometry& geometry, bool withDescription)
{
    ChunkWriter record(kChunkDiscardableSection);
    record.Sub(ChunkWriter(0));
    if (withDescription) {
        // The information record here is always the full one with the material names, even if the
        // class data used the short form.
        record.Sub(InfoChunk(geometry, true));
        AddDescription(record, geometry);
    }
    // LOD buffers follow in the order of geometry.lods, the same order AddDescription uses for
    // their descriptions.
    for (const GeomLOD& lod : geometry.lods)
        record.Sub(LODDataChunk(lod));
    return record;
}

ResourceRecord GeometryRecord(uint32_t nameCRC, const Geometry& geometry, bool full, int dataRecord)
{
    return Record(kResourceTypeGeometry, nameCRC, GeometryClassData(geometry, full), dataRecord);
}

ChunkWriter TextureClassData(const TextureHeader& header, bool highQuality, uint16_t version)
{
    ChunkWriter chunk(kChunkTextureData, version);
    chunk.U16(header.width).U16(header.height).U8(header.levels).U8(header.format).U8(header.flags).U8(0);
    if (version != 1)
        chunk.U32(0);
    // The second header is 12 bytes either way, so the size of the class data does not show
    // whether the stage exists. It doubles both sides, 64 x 32 becoming 128 x 64, and the result
    // must fit 16 bits, so neither side may exceed 32767.
    if (highQuality) {
        chunk.U16(static_cast<uint16_t>(header.width * 2)).U16(static_cast<uint16_t>(header.height * 2));
        chunk.U8(header.levels).U8(header.format);
        for (int i = 0; i < 6; ++i)
            chunk.U8(0);
    } else {
        for (int i = 0; i < 12; ++i)
            chunk.U8(0xFF);
    }
    return chunk;
}

ResourceRecord TextureRecord(uint32_t nameCRC, const TextureHeader& header, bool highQuality, int dataRecord)
{
    return Record(kResourceTypeTexture, nameCRC, TextureClassData(header, highQuality), dataRecord);
}

ChunkWriter FontClassData(const Font& font)
{
    const uint32_t chars = font.claimedCharCount >= 0 ? static_cast<uint32_t>(font.claimedCharCount)
                                                      : static_cast<uint32_t>(font.chars.size());
    const uint32_t textures = font.claimedTextureCount >= 0 ? static_cast<uint32_t>(font.claimedTextureCount)
                                                            : static_cast<uint32_t>(font.textures.size());
    ChunkWriter header(0, font.headerVersion);
    header.U32(chars).U32(textures).U32(font.word2).U32(font.word3).F32(font.height).U32(font.word5);
    // Version 5 alone has a zero word before the flags, and version 4 ends after word5. Before the
    // texture names the header is therefore 24 bytes at version 4, 36 at version 5 and 32
    // otherwise.
    if (font.headerVersion == 5)
        header.U32(0).U32(font.flags).U32(font.word7);
    else if (font.headerVersion != 4)
        header.U32(font.flags).U32(font.word7);
    for (const uint32_t texture : font.textures)
        header.U32(texture);
    ChunkWriter records(0, font.charVersion);
    for (const FontChar& entry : font.chars) {
        // Older records give the texture index a full word; from version 4 it shares that word
        // with value. The character record stays 4 + 16 + 16 = 36 bytes in both cases.
        if (font.charVersion < 4)
            records.U32(entry.textureIndex);
        else
            records.U16(entry.textureIndex).U16(entry.value);
        Floats(records, entry.rect.data(), 4).U32(entry.code).F32(entry.offset).F32(entry.advance).F32(entry.value24);
    }
    return ChunkWriter(kChunkFontData).Sub(header).Sub(records);
}

ResourceRecord FontRecord(uint32_t nameCRC, const Font& font)
{
    return Record(kResourceTypeFont, nameCRC, FontClassData(font));
}

ChunkWriter TextStyleClassData(const std::array<uint32_t, 13>& words, uint16_t version)
{
    ChunkWriter record(0, version);
    // Only version 2 drops the thirteenth word, although the caller still passes all thirteen.
    const size_t count = version == 2 ? 12 : 13;
    for (size_t i = 0; i < count; ++i)
        record.U32(words[i]);
    return ChunkWriter(kChunkTextStyleData).Sub(record);
}

ResourceRecord TextStyleRecord(uint32_t nameCRC, const std::array<uint32_t, 13>& words, uint16_t version)
{
    return Record(kResourceTypeTextStyle, nameCRC, TextStyleClassData(words, version));
}

GeomLOD QuadLOD()
{
    GeomPrimitive primitive;
    primitive.materials = {0};
    // Three floats a vertex: the stride sits in bits 16-23 of the vertex array word.
    primitive.vertexArrayWord = 12u << 16;
    primitive.vertexCount = 4;
    GeomLOD lod;
    // This chunk serves only to encode the floats: its payload is taken below and no chunk header
    // reaches the buffer.
    ChunkWriter vertices(0);
    for (const float value : {-0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, -0.5f, 1.0f, 0.0f})
        vertices.F32(value);
    lod.vertices = vertices.Payload();
    // The corners run round the quad, so the strip swaps the last two to cover it: triangles 0, 1,
    // 3 and 3, 1, 2, both wound the same way.
    AppendStrip(lod.indices, {0, 1, 3, 2});
    primitive.indexCount = uint32_t(lod.indices.size() / sizeof(uint16_t));
    // The one primitive is counted in the first group, which must match the list set next.
    lod.counts = {1, 0, 0};
    lod.primitives = {primitive};
    return lod;
}

// Joins strips by repeating the old last index and the new first one, which gives triangles of no
// area. Appending 4, 5, 6 to 0, 1, 2, 3 yields 0, 1, 2, 3, 3, 4, 4, 5, 6, so the new strip starts
// at the even place 6. After three indices, one more repeat is needed: 3 + 2 + 1 = 6. An empty
// buffer or an empty strip needs no join.
void AppendStrip(Bytes& indices, const std::vector<uint16_t>& strip)
{
    const size_t count = indices.size() / sizeof(uint16_t);
    if (count != 0 && !strip.empty()) {
        // The buffer holds bytes, low byte first, so the last index is put together from its final
        // two; the count check above makes sure they exist.
        const uint16_t last = uint16_t(indices[indices.size() - 2] | indices[indices.size() - 1] << 8);
        PutU16(indices, last);
        PutU16(indices, strip.front());
        // Odd triangles of a strip are drawn with their first two vertices
        // swapped: the strip's own first triangle must start at an even place.
        if (count % 2 != 0)
            PutU16(indices, strip.front());
    }
    for (const uint16_t index : strip)
        PutU16(indices, index);
}

// Grows a LOD's buffers until each primitive's range fits, measured from its own address. Both
// ends start at the current sizes, so nothing is ever cut off. The quad from QuadLOD has stride
// 12, but 44 is used: its vertices grow from 48 to 4 * 44 = 176 bytes, while its 8 index bytes
// already suffice.
void FitBuffers(GeomLOD& lod)
{
    // The widest vertex a layout word asks for: a position and eight more
    // four-byte attributes, or the stride when that is larger.
    constexpr size_t kWidestVertex = 12 + 8 * 4;
    constexpr unsigned kStrideShift = 16;
    constexpr uint32_t kStrideMask = 0xFF;
    size_t vertexEnd = lod.vertices.size(), indexEnd = lod.indices.size();
    for (const GeomPrimitive& primitive : lod.primitives) {
        // The stride is a byte inside the layout word; taking the larger value also covers a
        // stride of zero.
        const size_t stride = std::max<size_t>((primitive.vertexArrayWord >> kStrideShift) & kStrideMask, kWidestVertex);
        vertexEnd = std::max(vertexEnd, size_t(primitive.vertexAddress) + primitive.vertexCount * stride);
        indexEnd = std::max(indexEnd, size_t(primitive.indexAddress) + 2 * size_t(primitive.indexCount));
    }
    lod.vertices.resize(vertexEnd);
    lod.indices.resize(indexEnd);
}

} // namespace romwriter
