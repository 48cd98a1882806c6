// String-table libraries (chunk 18): a table count, then one record a
// table: its resource header and its data (version 4: the strings with
// their timed sub-strings, then the UTF-16 text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace romwriter {

constexpr uint32_t kChunkStringTableLibrary = CM_CHUNK_STRING_TABLE_LIBRARY;

struct SubString {
    uint32_t textOffset = 0;
    float start = 0.0f;
    float end = 0.0f;
};

struct TableString {
    uint32_t id = 0;
    std::vector<SubString> subs;
};

struct StringTable {
    ResourceHeader header;
    uint16_t dataVersion = 4;
    std::vector<TableString> strings;
    // NUL-separated sub-strings.
    std::u16string text;
    // Fixtures: the total sub-string count written in place of the real one.
    int64_t claimedSubCount = -1;
};

ChunkWriter StringTableLibraryChunk(const std::vector<StringTable>& tables, uint16_t version = 4,
                                    int64_t claimedCount = -1);

} // namespace romwriter
