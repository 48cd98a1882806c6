/*
 * Delivers bank data in order from either a stream or a block of memory, the choice resting on
 * whether m_pStream is set. A SetFile call selects the source, after which FillData, Skip and
 * GetData consume it and share one cursor and the count m_ulRemainingBytes. For a stream that
 * count covers only the bytes waiting in the buffer, while for memory it covers all that is left.
 * CloseFile has to come before another SetFile, since opening overwrites the stream pointer and an
 * open stream takes precedence over memory.
 */
#include "SoundEngine/SeAudiolib/CSeBankReader.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

namespace {

// Works only for alignments that are powers of two. For example, 33000 aligned to 32 gives 33031
// with the low five bits cleared, which is 33024.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

} // namespace

SERESULT CSeBankReader::Init()
{
    if (m_bIsInitDone)
        return SE_Fail;
    m_bIsInitDone = true;
    return SE_Success;
}

// Reset runs after the buffer pointer is cleared, so the read cursor becomes null too. Init
// succeeds again afterwards.
void CSeBankReader::Term()
{
    CloseFile();
    ReleaseData();
    if (m_pBuffer)
        SE::MemoryMgr::Falign(g_DefaultPoolId, m_pBuffer);
    m_pBuffer = nullptr;
    m_ulBufferSize = 0;
    Reset();
    m_bIsInitDone = false;
}

void CSeBankReader::Reset()
{
    m_pReadBufferPtr = m_pBuffer;
    m_ulRemainingBytes = 0;
    m_pInMemoryBankReaderPtr = nullptr;
}

// Keeps the read buffer, so that the next stream can use it again if it is large enough for its
// blocks.
void CSeBankReader::CloseFile()
{
    if (m_pStream)
        m_pStream->Destroy();
    m_pStream = nullptr;
    m_uFileSize = 0;
    m_pInMemoryBankReaderPtr = nullptr;
    m_ulRemainingBytes = 0;
}

SERESULT CSeBankReader::SetFile(const void* data, uint32_t size)
{
    m_pInMemoryBankReaderPtr = static_cast<const uint8_t*>(data);
    m_ulRemainingBytes = data ? size : 0;
    return SE_Success;
}

SERESULT CSeBankReader::SetFile(const char* fileName, uint32_t offset, void* cookie)
{
    SeFileSystemFlags flags;
    flags.pCustomParam = cookie;
    flags.bIsLanguageSpecific = true;
    return OpenStream(fileName, 0, flags, offset);
}

SERESULT CSeBankReader::SetFile(uint32_t fileID, uint32_t offset, uint32_t codecID, void* cookie, bool languageSpecific)
{
    SeFileSystemFlags flags;
    flags.uCodecID = codecID;
    flags.pCustomParam = cookie;
    flags.bIsLanguageSpecific = languageSpecific;
    return OpenStream(nullptr, fileID, flags, offset);
}

// Makes at most two attempts: if the language-specific one fails, the flag is cleared and the
// shared file is tried, whose result is final. The caller's flags are changed by this.
SERESULT CSeBankReader::CreateStream(const char* fileName, uint32_t fileID, SeFileSystemFlags& flags)
{
    SE::ISeStreamMgr* mgr = SE::ISeStreamMgr::m_pStreamMgr;
    if (!mgr)
        return SE_StreamMgrNotInitialized;
    const bool triedLanguage = flags.bIsLanguageSpecific;
    for (;;) {
        const SERESULT result = fileName ? mgr->CreateStd(fileName, &flags, SE_OpenModeRead, m_pStream, true)
                                         : mgr->CreateStd(fileID, &flags, SE_OpenModeRead, m_pStream, true);
        if (result == SE_Success || !flags.bIsLanguageSpecific || !triedLanguage)
            return result;
        flags.bIsLanguageSpecific = false;
    }
}

// Once the stream exists, a later error returns with m_pStream still set, and CloseFile is what
// destroys it.
SERESULT CSeBankReader::OpenStream(const char* fileName, uint32_t fileID, SeFileSystemFlags& flags, uint32_t offset)
{
    m_pStream = nullptr;
    const SERESULT created = CreateStream(fileName, fileID, flags);
    if (created != SE_Success) {
        m_pStream = nullptr;
        return created;
    }
    SeStreamInfo info;
    m_pStream->GetInfo(info);
    m_uFileSize = info.uSize;
    m_ulDeviceBlockSize = m_pStream->GetBlockSize();
    if (m_ulDeviceBlockSize == 0)
        return SE_Fail;
    // The buffer only ever grows. It must hold at least one device block, or FillBuffer would
    // round its request down to zero. The new buffer is obtained before the old one is freed, so a
    // failed allocation leaves the old one usable.
    if (m_ulBufferSize < m_ulDeviceBlockSize) {
        const uint32_t size = AlignUp(std::max(m_ulDeviceBlockSize, kMinBufferSize), kBufferAlign);
        auto* buffer = static_cast<uint8_t*>(SE::MemoryMgr::Malign(g_DefaultPoolId, size, kBufferAlign));
        if (!buffer)
            return SE_InsufficientMemory;
        if (m_pBuffer)
            SE::MemoryMgr::Falign(g_DefaultPoolId, m_pBuffer);
        m_pBuffer = buffer;
        m_ulBufferSize = size;
    }
    m_pReadBufferPtr = m_pBuffer;
    m_ulRemainingBytes = 0;
    if (offset == 0)
        return SE_Success;
    int64_t realMove = 0;
    const SERESULT moved = m_pStream->SetPosition(offset, SE_MoveBegin, &realMove);
    if (moved != SE_Success)
        return moved;
    BU_ASSERT(realMove >= 0 && realMove <= offset, "stream moved past the position asked for");
    // The stream may stop short of the offset, at a block boundary, and the rest is read and
    // dropped. With 2048-byte blocks and offset 5000 it moves to 4096, and Skip discards 904
    // bytes.
    const uint32_t rest = offset - static_cast<uint32_t>(realMove);
    uint32_t skipped = 0;
    const SERESULT result = Skip(rest, skipped);
    if (result != SE_Success)
        return result;
    return skipped == rest ? SE_Success : SE_Fail;
}

SERESULT CSeBankReader::ReadStream(void* dest, uint32_t size, uint32_t& read)
{
    read = 0;
    // The deadline in milliseconds grows with the size: 32768 bytes at 1048.576 bytes per
    // millisecond give 31.25.
    const float deadline = static_cast<float>(size) / kThroughput;
    const SERESULT result = m_pStream->Read(dest, size, true, kPriority, deadline, read);
    if (result != SE_Success)
        return result;
    if (m_pStream->GetStatus() != SE_StmStatusCompleted)
        return SE_Fail;
    BU_ASSERT(read <= size, "stream read more than asked");
    return SE_Success;
}

SERESULT CSeBankReader::FillBuffer()
{
    BU_ASSERT(m_ulRemainingBytes == 0, "buffer refilled before it was used up");
    // Requests are whole blocks even when the buffer is not a multiple of the block size: 32768
    // bytes with blocks of 20000 read just 20000.
    const uint32_t wanted = m_ulBufferSize / m_ulDeviceBlockSize * m_ulDeviceBlockSize;
    uint32_t read = 0;
    const SERESULT result = ReadStream(m_pBuffer, wanted, read);
    m_pReadBufferPtr = m_pBuffer;
    m_ulRemainingBytes = result == SE_Success ? read : 0;
    return result;
}

// From memory, a short count still returns SE_Success, so callers must check read or use
// FillDataEx. From a stream, buffered bytes go first, large remainders are read straight into dest
// and small ones pass through the buffer.
SERESULT CSeBankReader::FillData(void* dest, uint32_t size, uint32_t& read)
{
    read = 0;
    auto* out = static_cast<uint8_t*>(dest);
    if (!m_pStream) {
        const uint32_t count = std::min(size, m_ulRemainingBytes);
        if (count > 0)
            std::memcpy(out, m_pInMemoryBankReaderPtr, count);
        m_pInMemoryBankReaderPtr += count;
        m_ulRemainingBytes -= count;
        read = count;
        return SE_Success;
    }
    while (read < size) {
        const uint32_t wanted = size - read;
        if (m_ulRemainingBytes > 0) {
            const uint32_t count = std::min(wanted, m_ulRemainingBytes);
            std::memcpy(out + read, m_pReadBufferPtr, count);
            m_pReadBufferPtr += count;
            m_ulRemainingBytes -= count;
            read += count;
            continue;
        }
        if (wanted < m_ulBufferSize) {
            const SERESULT result = FillBuffer();
            if (result != SE_Success)
                return result;
            if (m_ulRemainingBytes == 0)
                return SE_Success;
            continue;
        }
        uint32_t got = 0;
        // With 70000 bytes wanted, an empty 32768-byte buffer and 2048-byte blocks, 34 blocks or
        // 69632 bytes go directly to dest, and the last 368 come through the buffer.
        const SERESULT result = ReadStream(out + read, wanted / m_ulDeviceBlockSize * m_ulDeviceBlockSize, got);
        if (result != SE_Success)
            return result;
        read += got;
        // A full direct read leaves less than one block, so a remainder as large as the buffer
        // means the read came up short.
        if (size - read >= m_ulBufferSize)
            return SE_Fail;
    }
    return SE_Success;
}

SERESULT CSeBankReader::FillDataEx(void* dest, uint32_t size)
{
    uint32_t read = 0;
    const SERESULT result = FillData(dest, size, read);
    if (result != SE_Success)
        return result;
    return read == size ? SE_Success : SE_BankReadError;
}

// Running out of data is a success with a smaller skipped for memory, but SE_Fail for a stream.
SERESULT CSeBankReader::Skip(uint32_t size, uint32_t& skipped)
{
    if (!m_pStream) {
        skipped = std::min(size, m_ulRemainingBytes);
        m_pInMemoryBankReaderPtr += skipped;
        m_ulRemainingBytes -= skipped;
        return SE_Success;
    }
    skipped = std::min(size, m_ulRemainingBytes);
    m_pReadBufferPtr += skipped;
    m_ulRemainingBytes -= skipped;
    if (skipped == size)
        return SE_Success;
    // Far moves go through the stream's position, to a block boundary.
    if (size - skipped > m_ulBufferSize) {
        int64_t realMove = 0;
        const SERESULT moved = m_pStream->SetPosition(size - skipped, SE_MoveCurrent, &realMove);
        if (moved != SE_Success)
            return moved;
        // Only a stream already at its unaligned end moves back.
        if (realMove < 0)
            return SE_Fail;
        BU_ASSERT(realMove <= size - skipped, "stream moved past the position asked for");
        skipped += static_cast<uint32_t>(realMove);
    }
    if (skipped == size)
        return SE_Success;
    const SERESULT result = FillBuffer();
    if (result != SE_Success)
        return result;
    const uint32_t rest = size - skipped;
    if (m_ulRemainingBytes < rest) {
        skipped += m_ulRemainingBytes;
        m_pReadBufferPtr += m_ulRemainingBytes;
        m_ulRemainingBytes = 0;
        return SE_Fail;
    }
    m_pReadBufferPtr += rest;
    m_ulRemainingBytes -= rest;
    skipped = size;
    return SE_Success;
}

uint64_t CSeBankReader::RemainingInData()
{
    if (!m_pStream)
        return m_ulRemainingBytes;
    // The stream's position is already past the buffered bytes, so they are added back. In a file
    // of 100000 with position 32768 and 32000 bytes buffered, 67232 + 32000 = 99232 are left.
    const uint64_t position = m_pStream->GetPosition(nullptr);
    const uint64_t unread = position < m_uFileSize ? m_uFileSize - position : 0;
    return unread + m_ulRemainingBytes;
}

const void* CSeBankReader::GetData(uint32_t size)
{
    if (size > RemainingInData())
        return nullptr;
    if (!m_pStream) {
        const uint8_t* data = m_pInMemoryBankReaderPtr;
        m_pInMemoryBankReaderPtr += size;
        m_ulRemainingBytes -= size;
        return data;
    }
    // This pointer leads into the read buffer itself, so it holds only until the buffer is
    // refilled or freed.
    if (m_ulRemainingBytes >= size) {
        const uint8_t* data = m_pReadBufferPtr;
        m_pReadBufferPtr += size;
        m_ulRemainingBytes -= size;
        return data;
    }
    // Only one copy exists at a time; making a new one ends the life of the previous one.
    ReleaseData();
    // The copy keeps the data's position modulo 32, as parsers in place saw it.
    const uint32_t misalign = static_cast<uint32_t>(m_pReadBufferPtr - m_pBuffer) % kBufferAlign;
    // The spare 31 bytes cover the largest shift. At buffer offset 100 the shift is 4, so 5000
    // bytes take 5031 and the data ends at 5004. The sum is made in 64 bits so that it cannot wrap
    // before the check.
    const uint64_t allocSize = static_cast<uint64_t>(size) + (misalign ? kBufferAlign - 1 : 0);
    if (allocSize > UINT32_MAX)
        return nullptr;
    auto* block =
        static_cast<uint8_t*>(SE::MemoryMgr::Malign(g_DefaultPoolId, static_cast<uint32_t>(allocSize), kBufferAlign));
    if (!block)
        return nullptr;
    // The start of the allocation is kept, not the shifted data pointer, because that is what has
    // to be freed.
    m_pUserReadBuffer = block;
    uint8_t* data = block + misalign;
    if (FillDataEx(data, size) != SE_Success) {
        ReleaseData();
        return nullptr;
    }
    return data;
}

void CSeBankReader::ReleaseData()
{
    if (m_pUserReadBuffer)
        SE::MemoryMgr::Falign(g_DefaultPoolId, m_pUserReadBuffer);
    m_pUserReadBuffer = nullptr;
}
