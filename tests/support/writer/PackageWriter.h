// Package files: one root chunk holding the top-level chunks in file order,
// and the chunks the package itself and the package manager read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"

namespace romwriter {

// Top-level chunk types.
constexpr uint32_t kChunkGameObjs = CM_CHUNK_GAMEOBJS;
constexpr uint32_t kChunkPackageHeader = CM_CHUNK_PACKAGE_HEADER;
constexpr uint32_t kChunkLanguageMap = CM_CHUNK_LANGUAGE_MAP;
constexpr uint32_t kChunkPackagesInfo = CM_CHUNK_PACKAGES_INFO;

// One record of the package-information chunk (160 bytes on file).
struct PackageInfoRecord {
    static constexpr uint32_t kRecordSize = 160;
    static constexpr uint32_t kMaxDependencies = 8;

    uint32_t index = 0;
    std::string baseName;
    std::vector<uint16_t> dependencies; // at most 8 are written
    uint32_t loadFlags = 0;
    uint32_t cachePriority = 100;
    // Fixtures: the dependency count written in place of the list's size.
    int64_t claimedDependencyCount = -1;
};

// Chunk 56: one sub-chunk (type 56, 160 bytes) per record.
ChunkWriter PackagesInfoChunk(const std::vector<PackageInfoRecord>& records);
// The 160-byte record alone.
Bytes PackageInfoRecordBytes(const PackageInfoRecord& record);
// Chunk 25: one u32 engine language per slot.
ChunkWriter LanguageMapChunk(const std::vector<uint32_t>& languages);
// Chunk 17: index, unused word, name[128], description[128].
ChunkWriter PackageHeaderChunk(uint32_t index, std::string_view name, std::string_view description);
// Chunk 4 holding no game object.
ChunkWriter EmptyGameObjsChunk();

class PackageWriter {
public:
    PackageWriter& Add(const ChunkWriter& chunk);
    // The root chunk (type 0) around every chunk added, in order.
    Bytes Build() const;

private:
    ChunkWriter mRoot{0};
};

// The smallest package the loaders accept: a language map and an empty
// game-object chunk, with the package table first when records are given.
Bytes MinimalPackage(const std::vector<PackageInfoRecord>& records = {});

// "%s%s.pak": the folder prefix and the base name.
std::string PackageFileName(std::string_view prefix, std::string_view baseName);

// Writes bytes to a file below root (for example "Data/Main.pak"), creating
// folders. False on any error.
bool WriteRomFile(const std::string& root, const std::string& relativePath, const Bytes& bytes);

} // namespace romwriter
