/*
 * Builds package files in memory and saves them to disk. The free functions each turn plain data
 * into one chunk; a PackageWriter nests the chunks it is given in its root in call order, and
 * Build serialises that root into the bytes WriteRomFile stores. Nothing is sorted or checked on
 * the way, so callers decide the order of the chunks.
 */
#include "support/writer/PackageWriter.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace romwriter {

// The fields add up to the fixed record size: 4 + 128 + 4 + 8 * 2 + 4 + 4 = 160 bytes.
Bytes PackageInfoRecordBytes(const PackageInfoRecord& record)
{
    ChunkWriter body(0);
    body.U32(record.index);
    body.Text(record.baseName, 128);
    const uint32_t count = record.claimedDependencyCount >= 0 ? static_cast<uint32_t>(record.claimedDependencyCount)
                                                              : static_cast<uint32_t>(record.dependencies.size());
    body.U32(count);
    // All eight slots are written, unused ones as 0, so the load flags stay at offset 152 whatever
    // the list's length.
    for (uint32_t i = 0; i < PackageInfoRecord::kMaxDependencies; ++i) {
        body.U16(i < record.dependencies.size() ? record.dependencies[i] : 0);
    }
    body.U32(record.loadFlags);
    body.U32(record.cachePriority);
    return body.Payload();
}

ChunkWriter PackagesInfoChunk(const std::vector<PackageInfoRecord>& records)
{
    ChunkWriter chunk(kChunkPackagesInfo);
    for (const PackageInfoRecord& record : records) {
        chunk.Sub(ChunkWriter(kChunkPackagesInfo).Raw(PackageInfoRecordBytes(record)));
    }
    return chunk;
}

ChunkWriter LanguageMapChunk(const std::vector<uint32_t>& languages)
{
    ChunkWriter chunk(kChunkLanguageMap);
    for (const uint32_t language : languages) {
        chunk.U32(language);
    }
    return chunk;
}

ChunkWriter PackageHeaderChunk(uint32_t index, std::string_view name, std::string_view description)
{
    ChunkWriter chunk(kChunkPackageHeader);
    chunk.U32(index).U32(0).Text(name, 128).Text(description, 128);
    return chunk;
}

ChunkWriter EmptyGameObjsChunk()
{
    return ChunkWriter(kChunkGameObjs).Sub(ChunkWriter(0).U32(0));
}

PackageWriter& PackageWriter::Add(const ChunkWriter& chunk)
{
    mRoot.Sub(chunk);
    return *this;
}

Bytes PackageWriter::Build() const
{
    return mRoot.Build();
}

Bytes MinimalPackage(const std::vector<PackageInfoRecord>& records)
{
    PackageWriter package;
    package.Add(LanguageMapChunk({1}));
    if (!records.empty()) {
        package.Add(PackagesInfoChunk(records));
    }
    package.Add(EmptyGameObjsChunk());
    return package.Build();
}

std::string PackageFileName(std::string_view prefix, std::string_view baseName)
{
    std::string name(prefix);
    name += baseName;
    name += ".pak";
    return name;
}

bool WriteRomFile(const std::string& root, const std::string& relativePath, const Bytes& bytes)
{
    const std::filesystem::path path = std::filesystem::path(root) / relativePath;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // The error code is tested, not the call's result, because create_directories also returns
    // false when the folders already exist.
    if (ec) {
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that failed to open leaves the stream in a failed state, so the write does nothing
    // and this gives false.
    return static_cast<bool>(out);
}

} // namespace romwriter
