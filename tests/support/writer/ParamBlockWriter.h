// Argument records and the parameter-block chunks that carry them: 5009
// (one block), 3201 (an array, with its 3200 header and 3202 transforms).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"

namespace romwriter {

constexpr uint32_t kChunkParamBlock = CM_SUBCHUNK_PARAM_BLOCK;
constexpr uint32_t kChunkParamBlockArray = CM_SUBCHUNK_PARAM_BLOCK_ARRAY;
constexpr uint32_t kChunkParamBlockArrayHeader = CM_SUBCHUNK_PARAM_BLOCK_ARRAY_HEADER;
constexpr uint32_t kChunkParamBlockTransform = CM_SUBCHUNK_PARAM_BLOCK_TRANSFORM;
constexpr uint32_t kChunkParamDescNames = CM_CHUNK_PARAM_NAME_TABLE;

// An argument record: {u32 size, u32 type id, u32 third word}, then the
// fields as added. The size word is the record's length unless claimed.
class ArgsRecordWriter {
public:
    static constexpr uint32_t kHeaderSize = 12;

    explicit ArgsRecordWriter(uint32_t typeId, uint32_t thirdWord = 1);

    ArgsRecordWriter& U16(uint16_t value);
    ArgsRecordWriter& U32(uint32_t value);
    ArgsRecordWriter& F32(float value);
    ArgsRecordWriter& Raw(const Bytes& bytes);
    // Overwrites a u16 already written (offsets that point forward).
    ArgsRecordWriter& PatchU16(uint32_t at, uint16_t value);
    // Fixtures for broken records: the size word says this.
    ArgsRecordWriter& ClaimSize(uint32_t size);

    // Offset from the record's start of the next byte written.
    uint32_t Pos() const;
    Bytes Build() const;

private:
    uint32_t mTypeId;
    uint32_t mThirdWord;
    bool mClaimed = false;
    uint32_t mClaimedSize = 0;
    Bytes mFields;
};

// Chunk 5009: u32 content hash, then the record.
ChunkWriter ParamBlockChunk(uint32_t contentHash, const Bytes& record);
// Chunk 3202: a 4x4 float matrix, row by row.
ChunkWriter ParamBlockTransformChunk(const std::array<float, 16>& matrix);
// Chunk 3201: the 3200 header with count, then the sub-chunks in order.
ChunkWriter ParamBlockArrayChunk(uint32_t count, const std::vector<ChunkWriter>& subs);

} // namespace romwriter
