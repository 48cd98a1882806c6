/*
 * Assembles argument records byte by byte and wraps finished records in parameter-block chunks. An
 * ArgsRecordWriter collects only the fields; its 12-byte header is put in front by Build, when the
 * length is known. The resulting bytes go to ParamBlockChunk, whose chunks can then be nested in
 * the array and tree chunks.
 */
#include "support/writer/ParamBlockWriter.h"

#include <cstring>

namespace romwriter {

ArgsRecordWriter::ArgsRecordWriter(uint32_t typeId, uint32_t thirdWord) : mTypeId(typeId), mThirdWord(thirdWord) {}

ArgsRecordWriter& ArgsRecordWriter::U16(uint16_t value)
{
    PutU16(mFields, value);
    return *this;
}

ArgsRecordWriter& ArgsRecordWriter::U32(uint32_t value)
{
    PutU32(mFields, value);
    return *this;
}

ArgsRecordWriter& ArgsRecordWriter::F32(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

ArgsRecordWriter& ArgsRecordWriter::Raw(const Bytes& bytes)
{
    mFields.insert(mFields.end(), bytes.begin(), bytes.end());
    return *this;
}

// The offset counts from the record's start, header included, as Pos gives it: at 14 patches
// mFields[2] and mFields[3]. Take Pos before writing a placeholder, then patch it once the target
// is known. Offsets in the header or past the fields are ignored.
ArgsRecordWriter& ArgsRecordWriter::PatchU16(uint32_t at, uint16_t value)
{
    const uint32_t index = at - kHeaderSize;
    // Below 12 the unsigned subtraction wraps round, so the first test must reject those offsets
    // before the index is used.
    if (at >= kHeaderSize && index + 2 <= mFields.size()) {
        mFields[index] = static_cast<uint8_t>(value);
        mFields[index + 1] = static_cast<uint8_t>(value >> 8);
    }
    return *this;
}

ArgsRecordWriter& ArgsRecordWriter::ClaimSize(uint32_t size)
{
    mClaimed = true;
    mClaimedSize = size;
    return *this;
}

uint32_t ArgsRecordWriter::Pos() const
{
    return kHeaderSize + static_cast<uint32_t>(mFields.size());
}

Bytes ArgsRecordWriter::Build() const
{
    Bytes out;
    // Without a claim the size includes the header: one U16 and one U32 field give 12 + 6 = 18.
    PutU32(out, mClaimed ? mClaimedSize : Pos());
    PutU32(out, mTypeId);
    PutU32(out, mThirdWord);
    out.insert(out.end(), mFields.begin(), mFields.end());
    return out;
}

ChunkWriter ParamBlockChunk(uint32_t contentHash, const Bytes& record)
{
    ChunkWriter chunk(kChunkParamBlock);
    chunk.U32(contentHash).Raw(record);
    return chunk;
}

ChunkWriter ParamBlockTransformChunk(const std::array<float, 16>& matrix)
{
    ChunkWriter chunk(kChunkParamBlockTransform);
    for (float value : matrix)
        chunk.F32(value);
    return chunk;
}

ChunkWriter ParamBlockArrayChunk(uint32_t count, const std::vector<ChunkWriter>& subs)
{
    ChunkWriter chunk(kChunkParamBlockArray);
    // The count is written as given and not compared with subs, so the two may differ.
    chunk.Sub(ChunkWriter(kChunkParamBlockArrayHeader).U32(count));
    for (const ChunkWriter& sub : subs)
        chunk.Sub(sub);
    return chunk;
}

ChunkWriter CountedBlocksChunk(uint32_t count, const std::vector<ChunkWriter>& blocks)
{
    ChunkWriter chunk(0);
    chunk.Sub(ChunkWriter(0).U32(count));
    for (const ChunkWriter& block : blocks)
        chunk.Sub(block);
    return chunk;
}

ChunkWriter ParamTreeDataChunk(const std::vector<ParamTreeNode>& nodes, const std::vector<ChunkWriter>& blocks)
{
    ChunkWriter records(0);
    // Each node takes seven words, 28 bytes; the fourth and sixth are written as 0.
    for (const ParamTreeNode& node : nodes)
        records.U32(node.parent).U32(node.firstChild).U32(node.nextSibling).U32(0).U32(node.block).U32(0).U32(
            node.nameCrc);
    return ChunkWriter(CM_SUBCHUNK_PARAM_TREE_DATA)
        .Sub(records)
        .Sub(CountedBlocksChunk(uint32_t(blocks.size()), blocks));
}

} // namespace romwriter
