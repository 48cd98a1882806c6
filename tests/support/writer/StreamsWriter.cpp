/*
 * Turns a description of streamed files into one byte image, and makes simple wave images that can
 * serve as audio. The image is laid out in two passes: the root is built once without offsets to
 * learn its size, the tables and files are placed after it while their offsets are collected, and
 * the root is then built again with the real values. Both passes visit headers and tables in the
 * same order, so an offset is matched to its table by position alone.
 */
#include "support/writer/StreamsWriter.h"

#include <algorithm>

namespace romwriter {

namespace {

constexpr uint32_t kChunkRoot = 0;
constexpr uint32_t kChunkLanguageMap = 1;
constexpr uint32_t kChunkPackageHeaders = 2;
constexpr uint32_t kChunkPackageHeader = 3;
constexpr uint32_t kChunkTable = 0x10;
constexpr uint32_t kChunkStreamedFile = 0x11;
constexpr uint32_t kChunkStreamedData = 0x12;
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kRecordKeptWord = 0x5EED;

ChunkWriter Root(const StreamsFile& file, const std::vector<uint32_t>& tableOffsets)
{
    ChunkWriter map(kChunkLanguageMap);
    for (uint32_t language : file.languages)
        map.U32(language);
    ChunkWriter headers(kChunkPackageHeaders);
    // Runs on across headers, since the offsets form one flat list. With an empty list each table
    // gets 0, which takes the same four bytes as a real offset.
    size_t next = 0;
    for (const StreamsLanguageHeader& header : file.headers) {
        ChunkWriter chunk(kChunkPackageHeader);
        chunk.U32(header.mask);
        for (const StreamsPackageTable& table : header.tables)
            chunk.U32(table.package).U32(next < tableOffsets.size() ? tableOffsets[next++] : 0);
        headers.Sub(chunk);
    }
    ChunkWriter root(kChunkRoot);
    root.Sub(map).Sub(headers);
    return root;
}

// The file's bytes at its offset: chunk header, extra header, gap, data.
Bytes StreamedFileBytes(const StreamedFile& file, uint32_t& extraSize)
{
    ChunkWriter chunk(kChunkStreamedFile);
    extraSize = 0;
    if (file.withExtraHeader) {
        const ChunkWriter extra = ExtraHeaderChunk(file.extraHeader);
        extraSize = uint32_t(extra.Payload().size());
        chunk.Sub(extra);
    }
    chunk.Raw(Bytes(file.gap, 0));
    ChunkWriter data(kChunkStreamedData);
    data.Raw(file.audio);
    chunk.Sub(data);
    return chunk.Build();
}

} // namespace

Bytes BuildStreamsFile(const StreamsFile& file, std::vector<StreamedFilePlace>* places)
{
    std::vector<uint32_t> offsets;
    Bytes out = Root(file, offsets).Build();
    Bytes tables;
    const size_t rootSize = out.size();
    for (const StreamsLanguageHeader& header : file.headers) {
        for (const StreamsPackageTable& table : header.tables) {
            const uint64_t tableOffset = rootSize + tables.size();
            offsets.push_back(uint32_t(tableOffset));
            // The first file follows the table's header and one 32-byte record per file: a table
            // at 100 with two files puts it at 100 + 12 + 64 = 176.
            uint64_t fileOffset = tableOffset + kHeaderSize + 32 * table.files.size();
            ChunkWriter records(kChunkTable);
            Bytes files;
            for (const StreamedFile& streamed : table.files) {
                uint32_t extraSize = 0;
                const Bytes bytes = StreamedFileBytes(streamed, extraSize);
                // 24 covers the file and data chunk headers, 36 adds the extra header's own. A
                // file at 1000 with 20 extra bytes and a gap of 8 has its data at 1064.
                const uint64_t data = fileOffset + (extraSize != 0 ? 36 + extraSize : 24) + streamed.gap;
                if (places != nullptr)
                    places->push_back(StreamedFilePlace{streamed.id, fileOffset, data});
                records.U32(uint32_t(fileOffset)).U32(uint32_t(fileOffset >> 32)).U32(streamed.id).U32(kRecordKeptWord);
                records.U32(extraSize).U32(streamed.gap).U32(uint32_t(streamed.audio.size())).U32(0);
                files.insert(files.end(), bytes.begin(), bytes.end());
                fileOffset += bytes.size();
            }
            const Bytes built = records.Build();
            tables.insert(tables.end(), built.begin(), built.end());
            tables.insert(tables.end(), files.begin(), files.end());
        }
    }
    // Must come out as long as the first root, because every offset was counted from that size.
    out = Root(file, offsets).Build();
    out.insert(out.end(), tables.begin(), tables.end());
    return out;
}

Bytes PcmWave(uint32_t rate, uint32_t samples)
{
    constexpr uint16_t kPcm = 1;
    constexpr uint16_t kBits = 16;
    Bytes out{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out the first 8 bytes of the 44-byte header: 100 samples give 236.
    PutU32(out, 36 + samples * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, kPcm);
    PutU16(out, 1);
    PutU32(out, rate);
    PutU32(out, rate * 2);
    PutU16(out, 2);
    PutU16(out, kBits);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, samples * 2);
    // A repeatable ramp that wraps at 16 bits: sample 66 is 65802 - 65536 = 266.
    for (uint32_t i = 0; i < samples; ++i)
        PutU16(out, uint16_t((i * 997u) & 0xFFFF));
    return out;
}

} // namespace romwriter
