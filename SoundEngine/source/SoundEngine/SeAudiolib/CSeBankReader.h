// Sequential reader of banks and media: over a stream of the stream
// manager, through a block-aligned buffer, or over a bank already in
// memory, in place. Used by the bank thread only, so it has no lock.
//
//   reader.SetFile(image, size);
//   reader.FillDataEx(&header, sizeof header);
//   const void* body = reader.GetData(bodySize); // null past the end
//   ...
//   reader.ReleaseData();
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/Common/SeTypes.h"
#include "StreamManager/ISeStreamMgr.h"

class CSeBankReader {
public:
    // Smallest read buffer of a stream.
    static constexpr uint32_t kMinBufferSize = 32768;
    // Alignment of the read buffer and of GetData's copies.
    static constexpr uint32_t kBufferAlign = 32;
    // Expected transfer speed, bytes per millisecond (the read deadline).
    static constexpr float kThroughput = 1048.576f;
    static constexpr int8_t kPriority = 50;

    // A second call: SE_Fail.
    SERESULT Init();
    // Closes the file and frees the buffer.
    void Term();
    // Empties the buffer and forgets the in-memory bank.
    void Reset();
    // Destroys the stream and forgets the in-memory bank.
    void CloseFile();

    // Reads a bank lying in memory, without copying it.
    SERESULT SetFile(const void* data, uint32_t size);
    // Opens a standard stream by name or by id, language-specific first
    // (by name always, by id as asked) then shared, and moves to offset.
    SERESULT SetFile(const char* fileName, uint32_t offset, void* cookie);
    SERESULT SetFile(uint32_t fileID, uint32_t offset, uint32_t codecID, void* cookie, bool languageSpecific);

    // Copies up to size bytes; read is short only at the end of the data.
    SERESULT FillData(void* dest, uint32_t size, uint32_t& read);
    // As FillData; SE_BankReadError when fewer bytes came.
    SERESULT FillDataEx(void* dest, uint32_t size);
    SERESULT Skip(uint32_t size, uint32_t& skipped);
    // size contiguous bytes, in place when they are, else in a temporary
    // copy kept until ReleaseData; null when fewer bytes are left or no
    // copy could be made.
    const void* GetData(uint32_t size);
    void ReleaseData();

    uint32_t BufferSize() const { return m_ulBufferSize; }

private:
    // Creates the stream by name (fileName set) or by id, falling back to
    // the shared file when the language-specific one cannot be opened.
    SERESULT CreateStream(const char* fileName, uint32_t fileID, SeFileSystemFlags& flags);
    SERESULT OpenStream(const char* fileName, uint32_t fileID, SeFileSystemFlags& flags, uint32_t offset);
    // Reads whole device blocks into the empty buffer; 0 bytes at the end.
    SERESULT FillBuffer();
    SERESULT ReadStream(void* dest, uint32_t size, uint32_t& read);
    // Bytes of the data not consumed yet.
    uint64_t RemainingInData();

    uint8_t* m_pBuffer = nullptr;
    uint8_t* m_pReadBufferPtr = nullptr;
    uint32_t m_ulRemainingBytes = 0;
    uint32_t m_ulBufferSize = 0;
    uint32_t m_ulDeviceBlockSize = 0;
    // Allocation of GetData's copy, and where in it the copy starts.
    uint8_t* m_pUserReadBuffer = nullptr;
    const uint8_t* m_pInMemoryBankReaderPtr = nullptr;
    SE::ISeStdStream* m_pStream = nullptr;
    uint64_t m_uFileSize = 0;
    bool m_bIsInitDone = false;
};
