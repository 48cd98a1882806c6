// The stream manager as its clients see it: standard streams, opened by
// file name or by file id and read explicitly at their position, and
// automatic streams, which read ahead of their client into I/O buffers
// that the client takes and gives back. The manager is reached through
// SE::ISeStreamMgr::m_pStreamMgr (null when none was created).
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADSndIOHooks.h"
#include "SoundEngine/SeAudiolib/Common/SeTypes.h"

enum SeMoveMethod : uint8_t {
    SE_MoveBegin = 0,
    SE_MoveCurrent = 1,
    SE_MoveEnd = 2,
};

enum SeStmStatus : uint8_t {
    SE_StmStatusIdle = 0,
    SE_StmStatusCompleted = 1,
    SE_StmStatusPending = 2,
    SE_StmStatusCancelled = 3,
    SE_StmStatusError = 4,
};

struct SeStreamInfo {
    uint32_t deviceID = 0;
    const char* pszName = nullptr;
    uint64_t uSize = 0;
    bool bIsOpen = false;
};

// How an automatic stream is read: bytes per ms (1.0 at least), loop points
// (loop end 0: no loop) and its priority (0..100).
struct SeAutoStmHeuristics {
    float fThroughput = 0.0f;
    uint32_t uLoopStart = 0;
    uint32_t uLoopEnd = 0;
    uint8_t uMinNumBuffers = 0;
    SePriority priority = 0;
};

// Constraints on an automatic stream's buffers (0: none).
struct SeAutoStmBufSettings {
    uint32_t uBufferSize = 0;
    uint32_t uMinBufferSize = 0;
    uint32_t uBlockSize = 0;
};

namespace SE {

class ISeStdStream {
public:
    virtual ~ISeStdStream() = default;
    // Closes the stream and frees it.
    virtual void Destroy() = 0;
    virtual void GetInfo(SeStreamInfo& out) = 0;
    // Every position and size the stream is asked for is a multiple of it.
    virtual uint32_t GetBlockSize() = 0;
    // Reads at the stream's position; outSize is short only at the end of
    // the file.
    virtual SERESULT Read(void* buffer, uint32_t reqSize, bool wait, SePriority priority, float deadlineMs,
                          uint32_t& outSize) = 0;
    virtual uint64_t GetPosition(bool* outEndOfStream) = 0;
    // The position is rounded down to a multiple of the block size;
    // outRealMove tells how far it actually moved.
    virtual SERESULT SetPosition(int64_t move, SeMoveMethod method, int64_t* outRealMove) = 0;
    virtual SeStmStatus GetStatus() = 0;
};

class ISeAutoStream {
public:
    virtual ~ISeAutoStream() = default;
    // The stream is freed later by the I/O thread; the client must not use
    // it again.
    virtual void Destroy() = 0;
    virtual void GetHeuristics(SeAutoStmHeuristics& out) = 0;
    virtual SERESULT SetHeuristics(const SeAutoStmHeuristics& heuristics) = 0;
    virtual SERESULT SetMinimalBufferSize(uint32_t minSize) = 0;
    // Bytes buffered and not granted yet: SE_DataReady, SE_NoDataReady, or
    // SE_NoMoreData when everything that will come is there.
    virtual SERESULT QueryBufferingStatus(uint32_t& outBytes) = 0;
    // Bytes the device keeps buffered for this stream.
    virtual uint32_t GetNominalBuffering() = 0;
    virtual SERESULT Start() = 0;
    virtual SERESULT Stop() = 0;
    virtual uint64_t GetPosition(bool* outEndOfStream) = 0;
    virtual SERESULT SetPosition(int64_t move, SeMoveMethod method, int64_t* outRealMove) = 0;
    // SE_DataReady with the next buffer, SE_NoDataReady, SE_NoMoreData at
    // the end of the file, or SE_Fail after an I/O error.
    virtual SERESULT GetBuffer(void*& out, uint32_t& outSize, bool wait) = 0;
    // Gives back the oldest granted buffer.
    virtual SERESULT ReleaseBuffer() = 0;
};

class ISeStreamMgr {
public:
    virtual ~ISeStreamMgr() = default;
    // Destroys every device, then the manager and its pool.
    virtual void Destroy() = 0;
    virtual SERESULT CreateStd(const char* fileName, SeFileSystemFlags* flags, SeOpenMode openMode, ISeStdStream*& out,
                               bool syncOpen) = 0;
    virtual SERESULT CreateStd(uint32_t fileID, SeFileSystemFlags* flags, SeOpenMode openMode, ISeStdStream*& out,
                               bool syncOpen) = 0;
    virtual SERESULT CreateAuto(const char* fileName, SeFileSystemFlags* flags, const SeAutoStmHeuristics& heuristics,
                                SeAutoStmBufSettings* bufferSettings, ISeAutoStream*& out, bool syncOpen) = 0;
    virtual SERESULT CreateAuto(uint32_t fileID, SeFileSystemFlags* flags, const SeAutoStmHeuristics& heuristics,
                                SeAutoStmBufSettings* bufferSettings, ISeAutoStream*& out, bool syncOpen) = 0;

    static ISeStreamMgr* m_pStreamMgr;
};

} // namespace SE
