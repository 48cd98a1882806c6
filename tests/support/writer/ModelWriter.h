// Model resources: hierarchies (class data 900), geometries (801 and their
// discardable LOD records), textures (401 and their pixel records), fonts
// (700) and text styles (3300), and the library records holding them.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/MaterialWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace romwriter {

constexpr uint32_t kChunkHierarchyLibrary = CM_CHUNK_HIERARCHY_LIBRARY;
constexpr uint32_t kChunkGeometryLibrary = CM_CHUNK_GEOMETRY_LIBRARY;
constexpr uint32_t kChunkTextureLibrary = CM_CHUNK_TEXTURE_LIBRARY;
constexpr uint32_t kChunkFontLibrary = CM_CHUNK_FONT_LIBRARY;
constexpr uint32_t kChunkTextStyleLibrary = CM_CHUNK_TEXT_STYLE_LIBRARY;
constexpr uint32_t kChunkHierarchyData = CM_SUBCHUNK_HIERARCHY_DATA;
constexpr uint32_t kChunkGeometryData = CM_SUBCHUNK_GEOMETRY_DATA;
constexpr uint32_t kChunkTextureData = CM_SUBCHUNK_TEXTURE_DATA;
constexpr uint32_t kChunkFontData = CM_SUBCHUNK_FONT_DATA;
constexpr uint32_t kChunkTextStyleData = CM_SUBCHUNK_TEXT_STYLE_DATA;
constexpr uint32_t kResourceTypeHierarchy = 2;
constexpr uint32_t kResourceTypeGeometry = 3;
constexpr uint32_t kResourceTypeTexture = 4;
constexpr uint32_t kResourceTypeFont = 7;
constexpr uint32_t kResourceTypeTextStyle = 25;
constexpr uint32_t kNoData = 0xFFFFFFFFu;

using NameEntries = std::vector<std::pair<uint32_t, uint32_t>>;
using Matrix = std::array<float, 16>;

Matrix IdentityMatrix();
// Identity with a translation.
Matrix TranslationMatrix(float x, float y, float z);

// --- Hierarchies: the class data holds the sub-chunks given, in order.

struct HierarchyNode {
    uint32_t nameCRC = 0;
    Matrix local = IdentityMatrix();
    Matrix inverseBind = IdentityMatrix();
    uint16_t parent = 0xFFFF;
    uint16_t flags = 0;
    std::array<float, 3> offset{};
    float radius = 0.0f;
};

// 901: count, header word and value, (from version 10) four pad bytes, the
// names sorted by hash, then the 148-byte nodes (before version 11 the
// parent is a u32 and there are no flags).
ChunkWriter HierarchyNodesChunk(const std::vector<HierarchyNode>& nodes, uint16_t version = 11, uint32_t headerWord = 0,
                                float headerValue = 0.0f);
// 903: volume and primitive counts, their name entries, the volume data.
ChunkWriter HierarchyVolumesChunk(uint32_t volumes, uint32_t primitives, const NameEntries& names, const Bytes& data,
                                  uint16_t version = 1);
// 905: ten floats a node.
ChunkWriter HierarchyTransformsChunk(const std::vector<std::array<float, 10>>& transforms);
// 906: a count and the data.
ChunkWriter HierarchyExtraChunk(uint32_t count, const Bytes& data);

struct HierarchyConstraint {
    uint32_t node = 0;
    uint32_t flags = 0;
    std::array<uint32_t, 4> block{};
    std::array<uint32_t, 3> values{};
};
struct HierarchyGroup {
    uint32_t nameCRC = 0;
    std::vector<HierarchyConstraint> constraints;
    // Fixtures: the count written in place of the real one.
    int64_t claimedCount = -1;
};
// 911: (from version 2) the default group, then the groups.
ChunkWriter HierarchyConstraintsChunk(const std::vector<HierarchyGroup>& groups, uint16_t version = 2,
                                      uint32_t defaultGroup = 0);
// 912: the flag word and (from version 2) the scale.
ChunkWriter HierarchyFlagsChunk(uint32_t flags, uint16_t version = 2, float scale = 1.0f);
ChunkWriter HierarchyClassData(const std::vector<ChunkWriter>& subs);
ResourceRecord HierarchyRecord(uint32_t nameCRC, const std::vector<ChunkWriter>& subs);

// --- Geometries.

struct GeomPrimitive {
    uint16_t version = 10;
    uint32_t flags = 0;
    // One material index a sub-mesh (before version 10 only the first is written).
    std::vector<uint8_t> materials{0};
    uint32_t vertexAddress = 0;
    uint32_t vertexArrayWord = 0;
    uint32_t attribFlags = 0;
    uint32_t attribWord = 0;
    uint32_t vertexCount = 0;
    uint32_t indexAddress = 0;
    uint32_t indexCount = 0;
    uint32_t morphOffset = kNoData;
    uint32_t softBodyOffset = kNoData;
    std::vector<uint32_t> palette;
    uint32_t skinning = 0;
};

struct GeomLOD {
    uint16_t headerVersion = 6;
    uint32_t index = 0;
    uint32_t flags = 0;
    // Primitives of the groups A, B and C, in that order.
    std::array<uint16_t, 3> counts{};
    std::vector<GeomPrimitive> primitives;
    // Discardable data.
    Bytes indices;
    Bytes vertices;
    bool withMorphData = false;
    Bytes morphData;
    bool withSoftBodyData = false;
    Bytes softBodyData;
};

struct GeomSubModel {
    std::array<std::array<float, 3>, 4> vectors{};
    uint32_t geometryCRC = 0;
    std::array<uint32_t, 2> words{kNoData, kNoData};
    uint32_t word = 0;
};

struct Geometry {
    std::vector<GeomSubModel> subModels;
    bool withSubModels = false;
    uint16_t infoVersion = 8;
    std::array<float, 4> sphere{};
    uint32_t word4 = 0;
    uint32_t morphCount = 0;
    std::array<float, 4> distances{};
    uint32_t secondMorphCount = 0;
    uint32_t word16 = 0;
    // Full form: materials by name, one sub-chunk a material, the byte table,
    // the LODs and the morph names.
    NameEntries materialNames;
    std::vector<ChunkWriter> materials;
    int8_t byteValue = 0;
    Bytes byteTable;
    std::vector<GeomLOD> lods;
    bool withMorphNames = false;
    NameEntries morphNames;
    // Short form: the texture names.
    std::vector<uint32_t> textures;
    // Fixtures: values written in place of the counted ones (-1: counted).
    int64_t claimedLODCount = -1;
    int64_t claimedDataBytes = -1;
};

// The class data: the whole description (full) or the information record
// and the texture list (short).
ChunkWriter GeometryClassData(const Geometry& geometry, bool full);
// The discardable record (type 38): an empty first sub-chunk, the description too
// when withDescription, then one sub-chunk a LOD with its buffers.
ChunkWriter GeometryDataRecord(const Geometry& geometry, bool withDescription);
ResourceRecord GeometryRecord(uint32_t nameCRC, const Geometry& geometry, bool full, int dataRecord);
// A primitive's indices form one triangle strip (the renderer draws every
// mesh as a strip). Appends a strip of u16 indices to it, joined to what is
// there by degenerate triangles that keep the strip's first triangle wound
// as given.
void AppendStrip(Bytes& indices, const std::vector<uint16_t>& strip);
// One LOD of one quad of material 0, one unit wide and high, standing on
// the origin in the XY plane: four vertices of three floats, a strip of
// four u16 indices.
GeomLOD QuadLOD();

// --- Textures: the class data holds the headers, the data record the pixels.

struct TextureHeader {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t levels = 1;
    uint8_t format = 0;
    uint8_t flags = 0; // bit 0: cube map
};
// The first header (8 bytes in version 1, else 12), then the second one,
// all 0xFF when there is no high-quality stage.
ChunkWriter TextureClassData(const TextureHeader& header, bool highQuality, uint16_t version = 2);
ResourceRecord TextureRecord(uint32_t nameCRC, const TextureHeader& header, bool highQuality, int dataRecord);

// --- Fonts.

struct FontChar {
    uint32_t code = 0;
    uint16_t textureIndex = 0;
    uint16_t value = 0;
    std::array<float, 4> rect{};
    float offset = 0.0f;
    float advance = 0.0f;
    float value24 = 0.0f;
};

struct Font {
    uint16_t headerVersion = 6;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
    float height = 0.0f;
    uint32_t word5 = 0;
    uint32_t flags = 0;
    uint32_t word7 = 0;
    std::vector<uint32_t> textures;
    uint16_t charVersion = 4;
    std::vector<FontChar> chars;
    // Fixtures: the counts written in place of the real ones.
    int64_t claimedCharCount = -1;
    int64_t claimedTextureCount = -1;
};

ChunkWriter FontClassData(const Font& font);
ResourceRecord FontRecord(uint32_t nameCRC, const Font& font);

// --- Text styles: thirteen words (twelve at version 2).

ChunkWriter TextStyleClassData(const std::array<uint32_t, 13>& words, uint16_t version = 3);
ResourceRecord TextStyleRecord(uint32_t nameCRC, const std::array<uint32_t, 13>& words, uint16_t version = 3);

} // namespace romwriter
