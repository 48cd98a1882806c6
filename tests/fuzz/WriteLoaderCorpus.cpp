// Writes the seed corpus of the loader fuzzer: a geometry and a texture with
// their data records, a world octree and a collision map from the package
// writer, each behind the byte that chooses its loader, and shapes the
// loaders must refuse.
//   loader_fuzz_corpus DIR
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/writer/AudioBankWriter.h"
#include "support/writer/CollisionMapWriter.h"
#include "support/writer/MaterialWriter.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/OctreeWriter.h"
#include "support/writer/ResourceLibraryWriter.h"
#include "support/writer/StreamsWriter.h"

using namespace romwriter;

namespace {

// The first byte of an input, as the fuzzer reads it.
constexpr uint8_t kLoaderResources = 0;
constexpr uint8_t kLoaderOctree = 1;
constexpr uint8_t kLoaderCollisionMap = 2;
constexpr uint8_t kLoaderStreams = 3;
constexpr uint8_t kLoaderSoundExtra = 4;
constexpr uint32_t kStreamsPackage = 7;

constexpr uint32_t kQuadName = 0x6E0001;
constexpr uint32_t kWallName = 0x7E0001;
constexpr uint32_t kMaterialName = 0x3A70;

void AppendU32(Bytes& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Loader byte, name, library length, library, data record.
Bytes ResourceInput(uint32_t nameCRC, uint32_t chunkType, ResourceRecord record, const ChunkWriter& data)
{
    ResourceLibrary library;
    library.chunkType = chunkType;
    library.records.push_back(std::move(record));
    const Bytes libraryBytes = ResourceLibraryChunk(library).Build();
    const Bytes dataBytes = data.Build();
    Bytes input{kLoaderResources};
    AppendU32(input, nameCRC);
    AppendU32(input, static_cast<uint32_t>(libraryBytes.size()));
    input.insert(input.end(), libraryBytes.begin(), libraryBytes.end());
    input.insert(input.end(), dataBytes.begin(), dataBytes.end());
    return input;
}

Bytes ChunkInput(uint8_t loader, const ChunkWriter& chunk)
{
    const Bytes bytes = chunk.Build();
    Bytes input{loader};
    input.insert(input.end(), bytes.begin(), bytes.end());
    return input;
}

// One quad of one material.
Geometry Quad()
{
    Geometry quad;
    quad.sphere = {0.0f, 0.5f, 0.0f, 1.0f};
    quad.materials = {MaterialChunk(0xA0001)};
    quad.materialNames = {{kMaterialName, 0}};
    quad.lods = {QuadLOD()};
    return quad;
}

Bytes QuadGeometry()
{
    const Geometry quad = Quad();
    return ResourceInput(kQuadName, kChunkGeometryLibrary, GeometryRecord(kQuadName, quad, true, -1),
                         GeometryDataRecord(quad, false));
}

// The quad whose index count overruns its index buffer.
Bytes OverrunQuadGeometry()
{
    Geometry quad = Quad();
    quad.lods[0].primitives[0].indexCount += 3;
    return ResourceInput(kQuadName, kChunkGeometryLibrary, GeometryRecord(kQuadName, quad, true, -1),
                         GeometryDataRecord(quad, false));
}

// An 8 x 4 texture of two-byte pixels: all of them, and a record too short.
Bytes WallTexture(size_t pixelBytes)
{
    const TextureHeader header{8, 4, 1, 3};
    return ResourceInput(kWallName, kChunkTextureLibrary, TextureRecord(kWallName, header, false, -1),
                         DiscardableDataChunk(Bytes(pixelBytes, 0x5A)));
}

OctreeMeshDesc Mesh(uint32_t material)
{
    OctreeMeshDesc mesh;
    mesh.material = material;
    return mesh;
}

// Two materials, one vertex and one index buffer, two objects (one with two
// LODs) placed three times, a light-map table and its coordinates.
Bytes Octree()
{
    OctreeDesc o;
    o.materialNames = {{0x51000001, 0}, {0x51000002, 1}};
    o.materials.push_back(MaterialChunk(0xA0001));
    o.materials.push_back(MaterialChunk(0xA0002));
    o.vertexBuffers = {Bytes(36)};
    o.indexBuffers = {Bytes(6)};
    o.prims.resize(2);
    o.prims[1].mesh.material = 1;
    o.prims[1].box.center = {5, 0, 0};
    OctreeObjDesc a;
    a.lods[0].meshes = {Mesh(0)};
    OctreeObjDesc b;
    b.lods = {OctreeLODDesc{4.0f, 0, {Mesh(0), Mesh(1)}}, OctreeLODDesc{1e30f, 0, {Mesh(1)}}};
    o.objs = {a, b};
    o.instances.resize(3);
    o.instances[0].object = 1;
    o.instances[0].translation = {1, 0, 0};
    o.instances[0].lightMapTable = 0;
    o.instances[1].object = 0;
    o.instances[1].translation = {2, 0, 0};
    o.instances[2].object = 1;
    o.instances[2].translation = {3, 0, 0};
    o.lightMapTables = {8, kOctreeNone, 0x1A1A0001, 0, 64};
    o.instanceUV = Bytes(128);
    return ChunkInput(kLoaderOctree, OctreeChunk(o));
}

CollisionTriangle Triangle(const Vec3& a, const Vec3& b, const Vec3& c, uint32_t material)
{
    CollisionTriangle t;
    t.material = material;
    t.vertices = {a, b, c};
    return t;
}

// A floor of two materials and a wall, enough triangles to split the root.
Bytes CollisionMapFloor()
{
    CollisionMap map;
    map.materials.resize(2);
    map.materials[0].collisionFlags = 0x1;
    map.materials[1].collisionFlags = 0x3;
    for (float x = -8.0f; x < 8.0f; x += 4.0f) {
        map.triangles.push_back(Triangle({x, 0, -4}, {x, 0, 4}, {x + 4, 0, 4}, 0));
        map.triangles.push_back(Triangle({x, 0, -4}, {x + 4, 0, 4}, {x + 4, 0, -4}, 1));
    }
    map.triangles.push_back(Triangle({8, 0, -4}, {8, 4, -4}, {8, 4, 4}, 1));
    map.leafTriangles = 2;
    return ChunkInput(kLoaderCollisionMap, CollisionMapChunk(map));
}

// A sound bank with events, an extra header with timing, a state list and
// its image, read through the resource loader.
Bytes SoundBank()
{
    AudioBank bank;
    bank.bankId = 0xBA11;
    bank.events = {AudioEventRecord{0xE1, 0, 0.0f, 1, {0x5A, 0x5B}}, AudioEventRecord{0xE2, 4, 20.0f, 2, {}}};
    bank.extraHeaders = {ExtraHeader{0xEE01, {{{{0.5f, 1.0f}}}, {{{1.5f, 2.0f}}}}}};
    bank.states = {StateInfo{0x57A7, {0x5A}}};
    ResourceRecord record;
    record.header.nameCRC = bank.bankId;
    record.header.type = 10;
    record.classData = AudioBankClassData(bank);
    return ResourceInput(bank.bankId, kChunkAudioBankLibrary, std::move(record), ChunkWriter(0));
}

// Two languages, a package listed under each, files with and without an
// extra header.
Bytes Streams()
{
    StreamsFile file;
    file.languages = {3, 1};
    StreamedFile withExtra{0xF001, true, ExtraHeader{0xE001, {{{{0.5f, 1.0f}}}, {{{1.5f, 2.0f}}}}}, 8,
                           PcmWave(32728, 32)};
    StreamedFile plain{0xF002, false, {}, 4, PcmWave(32728, 16)};
    file.headers = {{1, {{kStreamsPackage, {plain}}}}, {2, {{kStreamsPackage, {withExtra, plain}}}}};
    Bytes input{kLoaderStreams};
    AppendU32(input, kStreamsPackage);
    const Bytes bytes = BuildStreamsFile(file);
    input.insert(input.end(), bytes.begin(), bytes.end());
    return input;
}

Bytes SoundExtra()
{
    ChunkWriter map(1);
    map.U32(3).U32(1);
    ChunkWriter states(kChunkAudioStateInfos);
    states.U32(0).U32(2).U32(0x5A).U32(0x5B);
    Bytes input = ChunkInput(kLoaderSoundExtra, map);
    for (const ChunkWriter& chunk :
         {ExtraHeaderChunk(ExtraHeader{0xE001, {{{{0.5f, 1.0f}}}, {{{1.5f, 2.0f}}}}}), states}) {
        const Bytes bytes = chunk.Build();
        input.insert(input.end(), bytes.begin(), bytes.end());
    }
    return input;
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    constexpr size_t kWallPixelBytes = 8 * 4 * 2;
    const std::vector<std::pair<const char*, Bytes>> seeds = {
        {"geometry", QuadGeometry()},
        {"geometry_index_overrun", OverrunQuadGeometry()},
        {"texture", WallTexture(kWallPixelBytes)},
        {"texture_short_pixels", WallTexture(kWallPixelBytes / 2)},
        {"octree", Octree()},
        {"collision_map", CollisionMapFloor()},
        {"sound_bank", SoundBank()},
        {"streams", Streams()},
        {"sound_extra", SoundExtra()},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name + ".bin";
        if (!WriteFile(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
