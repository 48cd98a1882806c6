// A ring of sample bytes per channel that a software source writes and the
// voices read: the source writes at the write position, wave buffers are
// queued from the submit position, and what the DSP has played is given
// back at the read position. Positions are byte offsets into each plane.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeDoubleBuffer {
public:
    CSeDoubleBuffer() = default;
    CSeDoubleBuffer(const CSeDoubleBuffer&) = delete;
    CSeDoubleBuffer& operator=(const CSeDoubleBuffer&) = delete;
    virtual ~CSeDoubleBuffer() { Free(); }

    // One 32-byte aligned block of channels planes of size bytes from the
    // lower engine's pool; SE_InsufficientMemory without memory.
    SERESULT Alloc(uint16_t size, uint32_t channels);
    void Free();
    // Bytes that may be written at the write position without passing the
    // read position or the end of the plane.
    uint16_t GetWriteAvail() const;
    void AdvanceWritePos(uint16_t bytes);
    // Written bytes from the submit position up to the write position or
    // the end of the plane.
    uint16_t GetSubmitAvail() const;
    void AdvanceSubmitPos(uint16_t bytes);
    void AdvanceReadPos(uint16_t bytes);
    void Reset();

    uint8_t* m_pDoubleBuffer[2] = {};
    uint16_t m_Bufferallocsize = 0;
    uint16_t m_uWritePos = 0;
    uint16_t m_uReadPos = 0;
    uint16_t m_uSubmitPos = 0;
    bool m_bFull = false;
};
