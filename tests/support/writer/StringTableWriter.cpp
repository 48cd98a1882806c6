/*
 * Nests string tables into a library chunk: a count, then for each table a record pairing its
 * resource header with its data. The data in turn holds one sub-chunk for the string entries and
 * one for the text they point into by offset.
 */
#include "support/writer/StringTableWriter.h"

namespace romwriter {

namespace {

ChunkWriter TableData(const StringTable& table)
{
    ChunkWriter strings(0);
    strings.U32(static_cast<uint32_t>(table.strings.size()));
    // Summed while the ids are written, because the total comes before the per-string lists.
    uint32_t subs = 0;
    for (const TableString& string : table.strings) {
        strings.U32(string.id);
        subs += static_cast<uint32_t>(string.subs.size());
    }
    strings.U32(table.claimedSubCount >= 0 ? static_cast<uint32_t>(table.claimedSubCount) : subs);
    for (const TableString& string : table.strings) {
        strings.U32(static_cast<uint32_t>(string.subs.size()));
        for (const SubString& sub : string.subs)
            strings.U32(sub.textOffset).F32(sub.start).F32(sub.end);
    }
    ChunkWriter text(0);
    for (const char16_t unit : table.text)
        text.U16(static_cast<uint16_t>(unit));
    return ChunkWriter(0, table.dataVersion).Sub(strings).Sub(text);
}

} // namespace

ChunkWriter StringTableLibraryChunk(const std::vector<StringTable>& tables, uint16_t version, int64_t claimedCount)
{
    ChunkWriter chunk(kChunkStringTableLibrary, version);
    // A claim of 0 or more replaces the count only; all the tables still follow.
    chunk.Sub(ChunkWriter(0).U32(claimedCount >= 0 ? static_cast<uint32_t>(claimedCount)
                                                   : static_cast<uint32_t>(tables.size())));
    for (const StringTable& table : tables)
        chunk.Sub(ChunkWriter(0).Sub(ChunkWriter(0).Raw(ResourceHeaderBytes(table.header))).Sub(TableData(table)));
    return chunk;
}

} // namespace romwriter
