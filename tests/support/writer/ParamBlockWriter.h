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

// A node of a parameter tree as stored: its parent, first child and next
// sibling (node indices, kNoTreeNode for none), the index of its block and
// its name.
constexpr uint32_t kNoTreeNode = 0xFFFFFFFFu;
struct ParamTreeNode {
    uint32_t parent = kNoTreeNode;
    uint32_t firstChild = kNoTreeNode;
    uint32_t nextSibling = kNoTreeNode;
    uint32_t block = kNoTreeNode;
    uint32_t nameCrc = 0;
};
// The blocks chunk of trees and graphs: the count, then a chunk a block.
ChunkWriter CountedBlocksChunk(uint32_t count, const std::vector<ChunkWriter>& blocks);
// Chunk 4000: the node records, then the blocks (each a 5009 chunk).
ChunkWriter ParamTreeDataChunk(const std::vector<ParamTreeNode>& nodes, const std::vector<ChunkWriter>& blocks);

} // namespace romwriter
