// Resource libraries: a count sub-chunk, one 5005 record per resource (the
// 88-byte resource header, the class data, then optional sub-chunks), and
// an optional 5019 list of used name hashes. Chunk 10 holds libraries.
// Discardable data records follow a package's chunks, after chunk 38.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"

namespace romwriter {

constexpr uint32_t kChunkLogicCodeLibrary = CM_CHUNK_LOGIC_CODE_LIBRARY;
constexpr uint32_t kChunkLibraryContainer = CM_CHUNK_LIBRARY_CONTAINER;
constexpr uint32_t kChunkResourcesListLibrary = CM_CHUNK_RESOURCES_LIST_LIBRARY;
constexpr uint32_t kChunkResourceRecord = CM_SUBCHUNK_RESOURCE_RECORD;
constexpr uint32_t kChunkUsedList = CM_SUBCHUNK_USED_LIST;
constexpr uint32_t kChunkReferenceArray = CM_SUBCHUNK_REF_ARRAY;
constexpr uint32_t kChunkLogicCodeData = CM_SUBCHUNK_LOGIC_CODE_DATA;
constexpr uint32_t kChunkResourcesListData = CM_SUBCHUNK_RESOURCES_LIST_DATA;
constexpr uint32_t kResourceHeaderSize = 88;
constexpr uint32_t kLogicCodeNameSize = 60;
constexpr uint32_t kChunkDiscardableSection = CM_CHUNK_DISCARDABLE;
constexpr uint32_t kChunkHeightMapLibrary = CM_CHUNK_HEIGHT_MAP_LIBRARY;
constexpr uint32_t kChunkHeightMapData = CM_SUBCHUNK_HEIGHT_MAP_DATA;
constexpr uint32_t kHeightMapHeaderSize = 52;
constexpr uint32_t kResourceTypeHeightMap = 35;
constexpr uint32_t kChunkParamBlockLibrary = CM_CHUNK_PARAM_BLOCK_LIBRARY;
constexpr uint32_t kChunkParamBlockData = CM_SUBCHUNK_PARAM_BLOCK_DATA;
constexpr uint32_t kResourceTypeParamBlock = 21;
constexpr uint32_t kChunkParamTreeLibrary = CM_CHUNK_PARAM_TREE_LIBRARY;
constexpr uint32_t kResourceTypeParamTree = 30;

struct ResourceHeader {
    uint32_t nameCRC = 0;
    uint32_t type = 0;
    uint32_t languageMask = 0xFFFFFFFFu;
    uint32_t discardableOffset = 0;
    uint32_t discardableKey = 0;
    std::string name;
};

struct ResourceRecord {
    ResourceHeader header;
    ChunkWriter classData{0};
    // Sub-chunks after the class data (reference arrays, a parameter block).
    std::vector<ChunkWriter> after;
    // Fixtures: the header sub-chunk claims this payload size (0: the real one).
    uint32_t claimedHeaderSize = 0;
    // The data record (index into the package's data records) whose file
    // position becomes the header's discardable offset; -1 keeps the offset
    // written in the header.
    int dataRecord = -1;
};

// The 88 bytes of a resource header.
Bytes ResourceHeaderBytes(const ResourceHeader& header);
ChunkWriter ResourceRecordChunk(const ResourceRecord& record);

struct ResourceLibrary {
    uint32_t chunkType = 0;
    std::vector<ResourceRecord> records;
    std::vector<uint32_t> used;
    bool withUsedList = false;
    // Fixtures: the record count written in place of the real one.
    int64_t claimedCount = -1;
};

ChunkWriter ResourceLibraryChunk(const ResourceLibrary& library);
// Chunk 10 around the libraries.
ChunkWriter LibraryContainerChunk(const std::vector<ResourceLibrary>& libraries);

// A logic-code record: its class data (613) is the 60-byte class name.
ResourceRecord LogicCodeRecord(uint32_t nameCRC, std::string_view className, uint32_t languageMask = 0xFFFFFFFFu);
// A record of any type whose class data is a few bytes.
ResourceRecord PlainRecord(uint32_t type, uint32_t nameCRC, uint32_t classDataChunk = 0);
// A height-map record (type 35) whose class data is the 52-byte header
// (words 0 to 11 given, the data pointer's place 0), its data in the
// package's data record dataRecord.
ResourceRecord HeightMapRecord(uint32_t nameCRC, int dataRecord);
// A parameter-block record (type 21): its class data (3200) holds the
// parameter-block array chunk given (3201 when well formed).
ResourceRecord ParamBlockRecord(uint32_t nameCRC, std::string_view name, const ChunkWriter& array);
// A discardable data record: an empty header sub-chunk, then the data
// sub-chunk holding bytes.
ChunkWriter DiscardableDataChunk(const Bytes& bytes);

// A package whose discardable data follows its chunks: the chunks, the
// resource libraries, the chunks after them, chunk 38 opening the
// discardable section, then the data records in order, each record's
// offset resolved to its position.
struct DiscardablePackage {
    std::vector<ChunkWriter> chunks;
    std::vector<ResourceLibrary> libraries;
    std::vector<ChunkWriter> after;
    std::vector<ChunkWriter> dataRecords;
};
Bytes BuildDiscardablePackage(const DiscardablePackage& package);
// File positions of the data records of the package BuildDiscardablePackage writes.
std::vector<uint32_t> DataRecordOffsets(const DiscardablePackage& package);

} // namespace romwriter
