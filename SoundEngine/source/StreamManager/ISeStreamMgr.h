// The stream manager as its clients see it: standard streams, opened by
// file name or by file id, read explicitly at their position. The manager
// is reached through SE::ISeStreamMgr::m_pStreamMgr (null when none was
// created).
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/Common/SeTypes.h"

using SePriority = int8_t;

enum SeOpenMode : uint8_t {
    SE_OpenModeRead = 0,
    SE_OpenModeWrite = 1,
    SE_OpenModeWriteOvrwr = 2,
    SE_OpenModeReadWrite = 3,
};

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

// What a client says about the file it opens.
struct SeFileSystemFlags {
    uint32_t uCompanyID = 0;
    uint32_t uCodecID = 0;
    uint32_t uCustomParamSize = 0;
    void* pCustomParam = nullptr;
    bool bIsLanguageSpecific = false;
    bool bIsFromRSX = false;
    bool bIsAutomaticStream = false;
};

struct SeStreamInfo {
    uint32_t deviceID = 0;
    const char* pszName = nullptr;
    uint64_t uSize = 0;
    bool bIsOpen = false;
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

class ISeStreamMgr {
public:
    virtual ~ISeStreamMgr() = default;
    virtual SERESULT CreateStd(const char* fileName, SeFileSystemFlags* flags, SeOpenMode openMode, ISeStdStream*& out,
                               bool syncOpen) = 0;
    virtual SERESULT CreateStd(uint32_t fileID, SeFileSystemFlags* flags, SeOpenMode openMode, ISeStdStream*& out,
                               bool syncOpen) = 0;

    static ISeStreamMgr* m_pStreamMgr;
};

} // namespace SE
