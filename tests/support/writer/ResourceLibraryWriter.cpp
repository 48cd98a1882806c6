#include "support/writer/ResourceLibraryWriter.h"

namespace romwriter {

Bytes ResourceHeaderBytes(const ResourceHeader& header)
{
    ChunkWriter body(0);
    body.U32(header.nameCRC)
        .U32(header.type)
        .U32(header.languageMask)
        .U32(header.discardableOffset)
        .U32(0)
        .U32(header.discardableKey)
        .Text(header.name, 64);
    return body.Payload();
}

ChunkWriter ResourceRecordChunk(const ResourceRecord& record)
{
    ChunkWriter header(0);
    header.Raw(ResourceHeaderBytes(record.header));
    if (record.claimedHeaderSize != 0)
        header.ClaimSize(record.claimedHeaderSize);
    ChunkWriter chunk(kChunkResourceRecord);
    chunk.Sub(header).Sub(record.classData);
    for (const ChunkWriter& sub : record.after)
        chunk.Sub(sub);
    return chunk;
}

ChunkWriter ResourceLibraryChunk(const ResourceLibrary& library)
{
    const uint32_t count = library.claimedCount >= 0 ? static_cast<uint32_t>(library.claimedCount)
                                                     : static_cast<uint32_t>(library.records.size());
    ChunkWriter chunk(library.chunkType);
    chunk.Sub(ChunkWriter(0).U32(count));
    for (const ResourceRecord& record : library.records)
        chunk.Sub(ResourceRecordChunk(record));
    if (library.withUsedList || !library.used.empty()) {
        ChunkWriter used(kChunkUsedList);
        for (const uint32_t nameCRC : library.used)
            used.U32(nameCRC);
        chunk.Sub(used);
    }
    return chunk;
}

ChunkWriter LibraryContainerChunk(const std::vector<ResourceLibrary>& libraries)
{
    ChunkWriter chunk(kChunkLibraryContainer);
    for (const ResourceLibrary& library : libraries)
        chunk.Sub(ResourceLibraryChunk(library));
    return chunk;
}

ResourceRecord LogicCodeRecord(uint32_t nameCRC, std::string_view className, uint32_t languageMask)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = 1;
    record.header.languageMask = languageMask;
    record.header.name = std::string(className);
    record.classData = ChunkWriter(kChunkLogicCodeData);
    record.classData.Text(className, kLogicCodeNameSize);
    return record;
}

ResourceRecord PlainRecord(uint32_t type, uint32_t nameCRC, uint32_t classDataChunk)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = type;
    record.classData = ChunkWriter(classDataChunk);
    record.classData.U32(0);
    return record;
}

} // namespace romwriter
