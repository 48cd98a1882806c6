// The file reader's open files, one per file the sound engine opened: a
// flags word and a link in the reader's open-handle table, then what the
// kind needs to read it. Package files (banks) hold their resource and a
// stream user on its package from open to close; streamed files of
// "L:/Streams2.dat" a copy of their record; indirect streams a copy of
// their registration.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Audio2/ADIndirectStreamInfos.h"
#include "Engine/Audio2/ADStreamFileOffset.h"

class PKPackage;
class RZAudioBankBase;

struct ADSndFileHandle {
    static constexpr uint32_t kFlagStreamed = 0x1;
    static constexpr uint32_t kFlagIndirect = 0x2;
    static constexpr uint32_t kFlagClosing = 0x4;
    static constexpr uint32_t kFlagCachedStream = 0x8;

    explicit ADSndFileHandle(uint32_t flags) : muiFlags(flags) {}
    virtual ~ADSndFileHandle() = default;
    ADSndFileHandle(const ADSndFileHandle&) = delete;
    ADSndFileHandle& operator=(const ADSndFileHandle&) = delete;

    bool IsStreamed() const { return (muiFlags.load() & kFlagStreamed) != 0; }
    bool IsIndirect() const { return (muiFlags.load() & kFlagIndirect) != 0; }
    bool IsClosing() const { return (muiFlags.load() & kFlagClosing) != 0; }
    // The size the sound engine was given at open.
    virtual uint64_t GetFileSize() const = 0;

    // Closing is set by the I/O thread and read by every thread.
    std::atomic<uint32_t> muiFlags;
    ADSndFileHandle* mpNextOpen = nullptr;
    // Unique to this open (handles and streams are reused at the same addresses).
    uint32_t muiOpenSerial = 0;
};

// A bank kept in its package's file.
struct ADSndInMemoryFileHandle : ADSndFileHandle {
    BU_DECLARE_POOL(ADSndInMemoryFileHandle, 16)

public:
    ADSndInMemoryFileHandle() : ADSndFileHandle(0) {}
    uint64_t GetFileSize() const override { return muiSize; }

    // Both held from open to close (a resource holder, a package stream user).
    RZAudioBankBase* mpResource = nullptr;
    PKPackage* mpPackage = nullptr;
    uint64_t muiDataOffset = 0;
    uint32_t muiSize = 0;
};

// A streamed file of "L:/Streams2.dat".
struct ADSndStreamingFileHandle : ADSndFileHandle {
    BU_DECLARE_POOL(ADSndStreamingFileHandle, 16)

public:
    static constexpr uint32_t kNoExtraHeader = 0xFFFFFFFFu;

    ADSndStreamingFileHandle() : ADSndFileHandle(kFlagStreamed) {}
    uint64_t GetFileSize() const override { return mRecord.muiDataSize; }

    // Loaded by the first read of the file (the streaming thread), unloaded at close.
    uint32_t muiExtraHeaderId = kNoExtraHeader;
    ADStreamFileOffset mRecord;
};

// A stream whose bytes its owner hands over through callbacks.
struct ADSndIndirectStreamFileHandle : ADSndFileHandle {
    BU_DECLARE_POOL(ADSndIndirectStreamFileHandle, 16)

public:
    ADSndIndirectStreamFileHandle() : ADSndFileHandle(kFlagStreamed | kFlagIndirect) {}
    uint64_t GetFileSize() const override { return mInfos.muiSize; }

    ADIndirectStreamInfos mInfos;
};
