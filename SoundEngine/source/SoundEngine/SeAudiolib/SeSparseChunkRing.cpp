/*
 * Queues records of varying size, first in, first out, in a ring of 2048-byte chunks. Write
 * appends at the write position and moves to the next chunk when a record does not fit, inserting
 * a new chunk before the read one when the ring has come round to it. BeginRead or BeginReadEx
 * hands out a pointer into a chunk, and EndRead then advances past the bytes consumed. Both begin
 * calls need a ring that is not empty, because they step past an exhausted chunk without looking
 * at the write position.
 */
#include "SoundEngine/SeAudiolib/SeSparseChunkRing.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace {

// The block array grows by this many entries at a time.
constexpr uint32_t kBlockGrowth = 8;
constexpr uint32_t kMinChunks = 2;
// Chunks hold 64-bit fields: records start on this boundary.
constexpr uint32_t kChunkAlign = 16;

} // namespace

// Chunks are appended to those already present, so a ring in use needs Term first. After a
// failure, Term frees what was made.
SERESULT SeSparseChunkRing::Init(uint32_t numChunks)
{
    m_uMaxChunks = numChunks > kMinChunks ? numChunks : kMinChunks;
    m_uReadBlock = m_uReadOffset = m_uWriteBlock = m_uWriteOffset = 0;
    m_bBufferFull = false;
    for (uint32_t i = 0; i < kMinChunks; ++i) {
        if (!InsertChunk(m_uNumBlocks))
            return SE_InsufficientMemory;
    }
    return SE_Success;
}

void SeSparseChunkRing::Term()
{
    for (uint32_t i = 0; i < m_uNumBlocks; ++i)
        SE::MemoryMgr::Falign(g_DefaultPoolId, blocks[i].data);
    SE::MemoryMgr::Free(g_DefaultPoolId, blocks);
    blocks = nullptr;
    m_uNumBlocks = m_uReservedBlocks = 0;
    m_uReadBlock = m_uReadOffset = m_uWriteBlock = m_uWriteOffset = 0;
    m_bBufferFull = false;
}

bool SeSparseChunkRing::ReserveBlock()
{
    if (m_uNumBlocks < m_uReservedBlocks)
        return true;
    const uint32_t reserved = m_uReservedBlocks + kBlockGrowth;
    // The old array is freed only after the copy, so a failed allocation leaves the ring as it
    // was.
    auto* grown = static_cast<Block*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, reserved * sizeof(Block)));
    if (!grown)
        return false;
    if (blocks)
        std::memcpy(grown, blocks, m_uNumBlocks * sizeof(Block));
    SE::MemoryMgr::Free(g_DefaultPoolId, blocks);
    blocks = grown;
    m_uReservedBlocks = reserved;
    return true;
}

bool SeSparseChunkRing::InsertChunk(uint32_t index)
{
    BU_ASSERT(index <= m_uNumBlocks, "chunk inserted past the end");
    if (!ReserveBlock())
        return false;
    auto* data = static_cast<uint8_t*>(SE::MemoryMgr::Malign(g_DefaultPoolId, kSparseChunkSize, kChunkAlign));
    if (!data)
        return false;
    std::memmove(&blocks[index + 1], &blocks[index], (m_uNumBlocks - index) * sizeof(Block));
    blocks[index] = Block{data, 0};
    ++m_uNumBlocks;
    return true;
}

SERESULT SeSparseChunkRing::Write(const void* data, uint32_t size)
{
    if (size > kSparseChunkSize)
        return SE_InsufficientMemory;
    // With 2000 bytes written, a 60-byte record does not fit in the 48 left and goes to the next
    // chunk; end stays 2000, so the reader skips the tail.
    if (kSparseChunkSize - m_uWriteOffset < size) {
        if (m_bBufferFull)
            return SE_InsufficientMemory;
        uint32_t next = m_uWriteBlock + 1;
        if (next == m_uNumBlocks)
            next = 0;
        if (next == m_uReadBlock) {
            // The next chunk still holds unread records: put a new one before it.
            if (m_uNumBlocks >= m_uMaxChunks || !InsertChunk(next)) {
                m_bBufferFull = true;
                return SE_InsufficientMemory;
            }
            // The insertion moved the unread chunk up by one, so the read index follows it.
            ++m_uReadBlock;
        }
        m_uWriteBlock = next;
        m_uWriteOffset = 0;
    }
    std::memcpy(blocks[m_uWriteBlock].data + m_uWriteOffset, data, size);
    m_uWriteOffset += size;
    blocks[m_uWriteBlock].end = m_uWriteOffset;
    return SE_Success;
}

void SeSparseChunkRing::MoveReadToNextChunk()
{
    if (m_uReadOffset < blocks[m_uReadBlock].end)
        return;
    ++m_uReadBlock;
    if (m_uReadBlock == m_uNumBlocks)
        m_uReadBlock = 0;
    m_uReadOffset = 0;
}

void* SeSparseChunkRing::BeginRead()
{
    MoveReadToNextChunk();
    return blocks[m_uReadBlock].data + m_uReadOffset;
}

void* SeSparseChunkRing::BeginReadEx(uint32_t& available)
{
    MoveReadToNextChunk();
    available = blocks[m_uReadBlock].end - m_uReadOffset;
    return blocks[m_uReadBlock].data + m_uReadOffset;
}

void SeSparseChunkRing::EndRead(uint32_t size)
{
    BU_ASSERT(m_uReadOffset + size <= blocks[m_uReadBlock].end, "read past the end of a chunk");
    m_uReadOffset += size;
    // Lets the next Write try to change chunks again.
    m_bBufferFull = false;
}
