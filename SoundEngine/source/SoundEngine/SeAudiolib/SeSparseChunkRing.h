// Storage of the audio manager's message queue: a ring of fixed-size chunks
// allocated on demand up to a maximum. Records are stored whole inside one
// chunk. No locking: the audio manager serialises writers and the reader.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class SeSparseChunkRing {
public:
    static constexpr uint32_t kSparseChunkSize = 2048;

    SeSparseChunkRing() = default;
    SeSparseChunkRing(const SeSparseChunkRing&) = delete;
    SeSparseChunkRing& operator=(const SeSparseChunkRing&) = delete;

    // Two chunks now, at most max(2, numChunks) later.
    SERESULT Init(uint32_t numChunks);
    void Term();

    static uint32_t GetChunkSize() { return kSparseChunkSize; }

    // SE_InsufficientMemory, storing nothing, when the ring is full or the
    // record is larger than a chunk.
    SERESULT Write(const void* data, uint32_t size);

    // The next record to read.
    void* BeginRead();
    // The next record and the contiguous bytes readable from it.
    void* BeginReadEx(uint32_t& available);
    // The reader consumed size bytes.
    void EndRead(uint32_t size);

    bool IsEmpty() const { return m_uReadBlock == m_uWriteBlock && m_uReadOffset == m_uWriteOffset; }
    uint32_t GetNumChunks() const { return m_uNumBlocks; }

private:
    friend class CSeAudioMgrTestAccess;
    friend class SeSparseChunkRingTestAccess;

    struct Block {
        uint8_t* data;
        uint32_t end;
    };

    // Makes room for one more entry in the block array.
    bool ReserveBlock();
    // Inserts a fresh chunk at the given index.
    bool InsertChunk(uint32_t index);
    void MoveReadToNextChunk();

    Block* blocks = nullptr;
    uint32_t m_uNumBlocks = 0;
    uint32_t m_uReservedBlocks = 0;
    uint32_t m_uMaxChunks = 0;
    uint32_t m_uReadBlock = 0;
    uint32_t m_uReadOffset = 0;
    uint32_t m_uWriteBlock = 0;
    uint32_t m_uWriteOffset = 0;
    bool m_bBufferFull = false;
};
