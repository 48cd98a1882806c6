/*
 * Builds resource records, the libraries that hold them, and whole packages whose records point at
 * data stored near the end of the file. The record helpers fill in a ResourceRecord, which stays
 * editable until ResourceLibraryChunk serialises it. A discardable package is made in two passes:
 * DataRecordOffsets measures everything that precedes the data, then BuildDiscardablePackage
 * writes the same sequence with those positions in the headers. Both passes must walk the parts in
 * the same order.
 */
#include "support/writer/ResourceLibraryWriter.h"

#include "support/writer/PackageWriter.h"

namespace romwriter {

// Six words and a 64-byte name make 24 + 64 = 88 bytes, the size kResourceHeaderSize states.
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
    // Only the size the header sub-chunk announces changes; its bytes are still written in full.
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
    // A non-empty list is always written; withUsedList matters only for an empty one, which then
    // becomes a chunk without payload.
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

ResourceRecord HeightMapRecord(uint32_t nameCRC, int dataRecord)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = kResourceTypeHeightMap;
    record.dataRecord = dataRecord;
    record.classData = ChunkWriter(kChunkHeightMapData);
    // 52 / 4 - 1 gives 12 words, holding 1 to 12; the zero word after the loop completes the 52
    // bytes.
    for (uint32_t i = 0; i < kHeightMapHeaderSize / 4 - 1; ++i)
        record.classData.U32(i + 1);
    record.classData.U32(0);
    return record;
}

ResourceRecord ParamBlockRecord(uint32_t nameCRC, std::string_view name, const ChunkWriter& array)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = kResourceTypeParamBlock;
    record.header.name = std::string(name);
    record.classData = ChunkWriter(kChunkParamBlockData);
    record.classData.Sub(array);
    return record;
}

ChunkWriter DiscardableDataChunk(const Bytes& bytes)
{
    return ChunkWriter(0).Sub(ChunkWriter(0)).Sub(ChunkWriter(0).Raw(bytes));
}

// Headers have a fixed size: offsets do not change the chunks' sizes.
std::vector<uint32_t> DataRecordOffsets(const DiscardablePackage& package)
{
    // Positions count from the start of the file, so the root chunk's own header comes first.
    size_t position = ChunkWriter::kHeaderSize;
    for (const ChunkWriter& chunk : package.chunks)
        position += chunk.Build().size();
    for (const ResourceLibrary& library : package.libraries)
        position += ResourceLibraryChunk(library).Build().size();
    for (const ChunkWriter& chunk : package.after)
        position += chunk.Build().size();
    // The chunk opening the discardable section is empty and adds just its header. With no chunks
    // or libraries, the first data record therefore starts at twice kHeaderSize, and a second one
    // follows at that plus the first one's built size.
    position += ChunkWriter::kHeaderSize;
    std::vector<uint32_t> offsets;
    for (const ChunkWriter& record : package.dataRecords) {
        offsets.push_back(static_cast<uint32_t>(position));
        position += record.Build().size();
    }
    return offsets;
}

Bytes BuildDiscardablePackage(const DiscardablePackage& package)
{
    const std::vector<uint32_t> offsets = DataRecordOffsets(package);
    PackageWriter writer;
    for (const ChunkWriter& chunk : package.chunks)
        writer.Add(chunk);
    // The library is copied so that offsets can be filled in while the caller's package stays
    // unchanged.
    for (ResourceLibrary library : package.libraries) {
        for (ResourceRecord& record : library.records) {
            // An index of -1, or one past the last data record, leaves the header's offset as the
            // caller set it.
            if (record.dataRecord >= 0 && static_cast<size_t>(record.dataRecord) < offsets.size())
                record.header.discardableOffset = offsets[static_cast<size_t>(record.dataRecord)];
        }
        writer.Add(ResourceLibraryChunk(library));
    }
    for (const ChunkWriter& chunk : package.after)
        writer.Add(chunk);
    // Any chunk added before the data records must also be counted in DataRecordOffsets, or every
    // stored offset will be off by its size.
    writer.Add(ChunkWriter(kChunkDiscardableSection));
    for (const ChunkWriter& record : package.dataRecords)
        writer.Add(record);
    return writer.Build();
}

} // namespace romwriter
