// Writes the seed corpus of the chunk fuzzer: packages from the package
// writer, valid ones and the broken shapes the readers must refuse.
//   fuzz_corpus DIR
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/writer/AudioOcclusionMapWriter.h"
#include "support/writer/NavMeshWriter.h"
#include "support/writer/PackageWriter.h"

using namespace romwriter;

namespace {

PackageInfoRecord Record(uint32_t index, std::string baseName, std::vector<uint16_t> dependencies = {})
{
    PackageInfoRecord record;
    record.index = index;
    record.baseName = std::move(baseName);
    record.dependencies = std::move(dependencies);
    return record;
}

// Header, language map, package table, game objects.
Bytes FullMainPackage()
{
    PackageInfoRecord level = Record(3, "Level01", {2, 4});
    level.loadFlags = 0x41;
    PackageWriter package;
    package.Add(PackageHeaderChunk(1, "Main", "The main package"));
    package.Add(LanguageMapChunk({1, 2, 3}));
    package.Add(PackagesInfoChunk({level, Record(2, "Common"), Record(4, "Shared", {2}),
                                   Record(5, "Wide", {2, 3, 4, 6, 7, 8, 9, 10}), Record(6, "A"), Record(7, "B"),
                                   Record(8, "C"), Record(9, "D"), Record(10, "E")}));
    package.Add(EmptyGameObjsChunk());
    return package.Build();
}

// Records the loader must pass over: index 1, index 4096, nine
// dependencies, a dependency outside the table, itself as a dependency.
Bytes RefusedRecords()
{
    PackageInfoRecord tooMany = Record(6, "TooMany", {2});
    tooMany.claimedDependencyCount = 9;
    return MinimalPackage({Record(1, "Main"), Record(4096, "Outside"), tooMany, Record(7, "Far", {4096}),
                           Record(8, "Self", {8}), Record(2, "Kept")});
}

// A base name that fills its 128 bytes with no terminator, and a sub-chunk
// too short to hold a record.
Bytes UnterminatedAndShortRecords()
{
    Bytes record = PackageInfoRecordBytes(Record(2, ""));
    for (size_t i = 4; i < 4 + 128; ++i) {
        record[i] = 'N';
    }
    ChunkWriter info(kChunkPackagesInfo);
    info.Sub(ChunkWriter(kChunkPackagesInfo).Raw(record));
    info.Sub(ChunkWriter(kChunkPackagesInfo).U32(3).Text("Short", 20));
    return PackageWriter().Add(LanguageMapChunk({1})).Add(info).Build();
}

// Two packages that need each other, and a longer cycle.
Bytes DependencyCycles()
{
    return MinimalPackage({Record(2, "Ping", {3}), Record(3, "Pong", {2}), Record(4, "X", {5}), Record(5, "Y", {6}),
                           Record(6, "Z", {4})});
}

// Nested lists three deep, empty chunks, and a chunk of every way of ending.
Bytes NestedTree()
{
    ChunkWriter deep(4);
    deep.Sub(ChunkWriter(8).Sub(ChunkWriter(12).U32(0x12345678)).Sub(ChunkWriter(16)));
    deep.Sub(ChunkWriter(1).U32(1).U32(2).U32(3).U32(4).U32(5));
    deep.Sub(ChunkWriter(2).U16(2));
    deep.Sub(ChunkWriter(3).U8(3));
    return PackageWriter().Add(deep).Add(ChunkWriter(0)).Add(ChunkWriter(kChunkPackagesInfo)).Build();
}

// A sub-chunk that claims more than its parent holds.
Bytes OverlongSubChunk()
{
    ChunkWriter info(kChunkPackagesInfo);
    info.Sub(ChunkWriter(kChunkPackagesInfo).Raw(PackageInfoRecordBytes(Record(2, "Common"))).ClaimSize(4096));
    return PackageWriter().Add(LanguageMapChunk({1})).Add(info).Build();
}

// A valid package cut inside its package table.
Bytes Truncated()
{
    Bytes bytes = MinimalPackage({Record(2, "Common"), Record(3, "Level01", {2})});
    bytes.resize(bytes.size() - 100);
    return bytes;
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

// Audio occlusion maps (one a room with an inner octree and a doorway) and
// a navigation-mesh map at the top level, where
// the fuzzer hands them to their readers.
Bytes EnvironmentMaps()
{
    AudioOcclusionMap sound;
    sound.materials = {{0x10, 0, 0.5f}, {0x20, 1, 0.0f}};
    sound.triangles.resize(2);
    sound.octree = AudioLeafOctree(2);
    sound.nodes = {{{0, 0, 0}, 1.0f, 0, 1}, {{1, 0, 0}, 1.0f, 1, 1}};
    sound.connections = {{1, 0}, {0, 0}};
    NavMeshMap paths;
    paths.groups = {0x5};
    paths.meshes.resize(2);
    paths.meshes[0].triangles.resize(3);
    paths.meshes[0].triangles[1].group = 0;
    paths.octree = NavLeafOctree({{0, 2}}, 10.0f);
    paths.groupValues = std::vector<std::pair<uint32_t, uint32_t>>{{0x5, 1}};
    paths.blocks = {ChunkWriter(0)};
    return PackageWriter()
        .Add(AudioOcclusionMapChunk(sound))
        .Add(AudioOcclusionMapChunk(AudioDoorwayRoom(0.1f, 0.8f)))
        .Add(NavMeshMapChunk(paths))
        .Build();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::vector<std::pair<const char*, Bytes>> seeds = {
        {"empty_root", PackageWriter().Build()},
        {"minimal", MinimalPackage()},
        {"main_with_table", MinimalPackage({Record(3, "Level01", {2}), Record(2, "Common")})},
        {"full_main", FullMainPackage()},
        {"refused_records", RefusedRecords()},
        {"unterminated_and_short", UnterminatedAndShortRecords()},
        {"dependency_cycles", DependencyCycles()},
        {"nested_tree", NestedTree()},
        {"overlong_sub", OverlongSubChunk()},
        {"truncated", Truncated()},
        {"environment_maps", EnvironmentMaps()},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name + ".pak";
        if (!WriteFile(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
