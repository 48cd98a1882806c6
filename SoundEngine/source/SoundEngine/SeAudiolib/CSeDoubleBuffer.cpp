/*
 * Keeps the positions of a ring buffer whose planes share one allocation and one set of offsets.
 * Bytes pass through three steps: written, submitted to the voice, then given back as read. Spans
 * handed out stop at the end of the plane, so a caller whose data wraps asks twice.
 */
#include "SoundEngine/SeAudiolib/CSeDoubleBuffer.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace {

// The DSP reads planes from 32-byte aligned addresses.
constexpr uint32_t kPlaneAlign = 32;
constexpr uint32_t kMaxPlanes = 2;

} // namespace

SERESULT CSeDoubleBuffer::Alloc(uint16_t size, uint32_t channels)
{
    BU_ASSERT(channels >= 1 && channels <= kMaxPlanes, "a double buffer has one or two planes");
    Free();
    // Widened first, as two planes of 40000 bytes exceed 16 bits. The second plane starts at size,
    // so it is 32-byte aligned only when size is a multiple of 32.
    auto* block =
        static_cast<uint8_t*>(SE::MemoryMgr::Malign(g_LEngineDefaultPoolId, uint32_t{size} * channels, kPlaneAlign));
    if (!block)
        return SE_InsufficientMemory;
    m_pDoubleBuffer[0] = block;
    m_pDoubleBuffer[1] = channels > 1 ? block + size : nullptr;
    m_Bufferallocsize = size;
    Reset();
    return SE_Success;
}

void CSeDoubleBuffer::Free()
{
    // The second plane lies inside this block and is not freed on its own.
    if (m_pDoubleBuffer[0])
        SE::MemoryMgr::Falign(g_LEngineDefaultPoolId, m_pDoubleBuffer[0]);
    m_pDoubleBuffer[0] = nullptr;
    m_pDoubleBuffer[1] = nullptr;
    m_Bufferallocsize = 0;
    Reset();
}

uint16_t CSeDoubleBuffer::GetWriteAvail() const
{
    if (m_bFull)
        return 0;
    // With size 8, write 6 and read 2, the span is 2 bytes to the end; after the wrap to 0 it is 2
    // more, up to the read position.
    if (m_uWritePos < m_uReadPos)
        return static_cast<uint16_t>(m_uReadPos - m_uWritePos);
    return static_cast<uint16_t>(m_Bufferallocsize - m_uWritePos);
}

void CSeDoubleBuffer::AdvanceWritePos(uint16_t bytes)
{
    BU_ASSERT(bytes <= GetWriteAvail(), "double buffer written past its space");
    m_uWritePos = static_cast<uint16_t>((m_uWritePos + bytes) % m_Bufferallocsize);
    // Equal positions also describe an empty buffer; the flag tells the two apart.
    if (m_uWritePos == m_uReadPos)
        m_bFull = true;
}

uint16_t CSeDoubleBuffer::GetSubmitAvail() const
{
    // Written data never lies past the write position, even in a full
    // buffer whose submit position has wrapped before it.
    if (m_uWritePos > m_uSubmitPos || (!m_bFull && m_uWritePos == m_uSubmitPos))
        return static_cast<uint16_t>(m_uWritePos - m_uSubmitPos);
    return static_cast<uint16_t>(m_Bufferallocsize - m_uSubmitPos);
}

void CSeDoubleBuffer::AdvanceSubmitPos(uint16_t bytes)
{
    m_uSubmitPos = static_cast<uint16_t>((m_uSubmitPos + bytes) % m_Bufferallocsize);
}

void CSeDoubleBuffer::AdvanceReadPos(uint16_t bytes)
{
    m_uReadPos = static_cast<uint16_t>((m_uReadPos + bytes) % m_Bufferallocsize);
    m_bFull = false;
}

void CSeDoubleBuffer::Reset()
{
    m_uWritePos = 0;
    m_uReadPos = 0;
    m_uSubmitPos = 0;
    m_bFull = false;
}
