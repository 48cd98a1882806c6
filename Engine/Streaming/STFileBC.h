// Portable part of the one shared object per open path on the streaming
// road: the translated path, the size and read position, and the two
// 128 KiB block buffers that every reader of the file shares. Tasks read
// the file block by block through ReadInternal; the platform part opens,
// reads and closes the platform file.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Streaming/STIOErrors.h"

class STIOBuffer;

class STFileBC {
public:
    static constexpr uint32_t kMaxPath = 260;
    static constexpr uint32_t kBlockSize = 0x20000;
    static constexpr uint64_t kUnknownSize = ~0ull;
    static constexpr uint32_t kBlockBufferCount = 2;

    struct STFileInitParams {
        uint64_t size;
        uint32_t blockSize;
        uint8_t compressed;
    };

    // The path is the translated one and must fit kMaxPath (the stream
    // manager checks it). Both block buffers get their memory at once.
    explicit STFileBC(const char* path);
    virtual ~STFileBC();
    STFileBC(const STFileBC&) = delete;
    STFileBC& operator=(const STFileBC&) = delete;

    // Platform operations. size is in and out: the bytes asked for, then
    // the bytes done. The result is also kept as the error byte.
    virtual uint32_t Read(unsigned char* dst, uint64_t position, uint32_t& size) = 0;
    virtual uint32_t Write(unsigned char* src, uint64_t position, uint32_t& size) = 0;
    virtual uint32_t Open(uint32_t openFlags) = 0;
    virtual void Close() = 0;
    virtual void CancelCurrentOperation() = 0;
    virtual uint32_t Flush() = 0;

    // Gives the block memory back, and retakes it. Each buffer is changed
    // once no reader of the file uses it: other streams of the file may
    // still have the worker read from it.
    virtual void FreeDynamicMemory();
    virtual bool AllocDynamicMemory();
    virtual const void* GetLastWriteDate() const = 0;
    // Marks the file uncompressed, in 128 KiB blocks, without reading.
    virtual void InitUncompressedFile();
    // The header step: reads block 0 of a file that is not empty, then
    // marks it uncompressed. An empty file keeps block size 0.
    virtual uint32_t ReadFileHeader();
    // Brings the block holding offset (a file offset; baseOffset is where
    // this file starts in the source) into a buffer. With no buffer given,
    // one of the file's block buffers is lent (one more reference, event
    // cleared) and returned in buffer; the borrower gives it back by
    // signalling it, and touches its memory no more after that.
    virtual uint32_t ReadInternal(STIOBuffer*& buffer, uint64_t offset, uint64_t baseOffset);
    virtual uint32_t WriteInternal(STIOBuffer* buffer);
    virtual bool IsCacheFile() const { return false; }

    // The bytes of the block at offset: at most 128 KiB, up to the end.
    uint64_t GetDataReadSize(uint64_t offset) const;
    // Where the file's readable bytes end: its size, or the end of a
    // cached range.
    virtual uint64_t GetDataEnd() const { return mSize; }
    // Whether a block buffer holds the offset.
    bool IsOffsetAvailable(uint64_t offset) const;
    virtual bool IsSameFile(const char* path) const;
    void SetFileInitParams(const STFileInitParams& params);
    // Copies the smaller of length and the source's valid bytes (an
    // uncompressed file) and stores that in length; returns 0.
    uint32_t DecompressBuffer(STIOBuffer* src, char* dst, uint32_t& length) const;

    bool HasBlockMemory() const;
    const char* GetPath() const { return mszPath; }
    uint64_t GetSize() const { return mSize; }
    void SetSize(uint64_t size) { mSize = size; }
    uint64_t GetPlatformPosition() const { return mPlatformPosition; }
    uint32_t GetBlockSize() const { return muiBlockSize; }
    bool IsCompressed() const { return mbCompressed != 0; }
    bool IsOpened() const { return mbOpened.load() != 0; }
    void SetOpened() { mbOpened.store(1); }
    // The result of the last platform operation on the file, by whichever
    // task ran it: streams read it while the worker runs other reads of the
    // same file. Release and acquire, so that a reader that sees an error
    // also sees what the failed operation left in the file.
    uint8_t GetError() const { return mucError.load(std::memory_order_acquire); }

    // Users: streams and tasks. The stream manager takes the first and
    // gives back the last.
    int32_t AddRef() { return miRefCount.fetch_add(1) + 1; }
    int32_t ReleaseRef()
    {
        const int32_t count = miRefCount.fetch_sub(1) - 1;
        BU_ASSERT(count >= 0, "file released more often than taken");
        return count;
    }
    int32_t GetRefCount() const { return miRefCount.load(); }
    void SetRefCount(int32_t count) { miRefCount.store(count); }
    // Written by every requester of the file, without a lock: it only
    // orders eviction.
    uint32_t GetAccessStamp() const { return muiAccessStamp.load(std::memory_order_relaxed); }
    void SetAccessStamp(uint32_t stamp) { muiAccessStamp.store(stamp, std::memory_order_relaxed); }

    // Test seam: called on the worker when it has taken one of the file's
    // block buffers to copy the block it holds to a reader, before the
    // copy; null for none.
    using BlockCopyHook = void (*)(const STFileBC* file);
    static void SetBlockCopyHook(BlockCopyHook hook) { smBlockCopyHook.store(hook); }

protected:
    uint32_t SetError(uint32_t error)
    {
        mucError.store(static_cast<uint8_t>(error), std::memory_order_release);
        return error;
    }

    char mszPath[kMaxPath];
    uint64_t mSize = kUnknownSize;
    uint64_t mPlatformPosition = 0;
    uint32_t muiBlockSize = 0;
    uint8_t mbCompressed = 0;
    std::atomic<uint8_t> mbOpened{0};
    std::atomic<int32_t> miRefCount{0};
    std::atomic<uint32_t> muiAccessStamp{0};
    STIOBuffer* mpBlockBuffers[kBlockBufferCount] = {};
    uint32_t muiBufferUseCounter = 1;
    std::atomic<uint8_t> mucError{STIOERROR_NONE};

private:
    STIOBuffer* FindBlock(uint64_t block, bool& held) const;
    // The buffer holding the block, or else the least recently used one,
    // taken for the caller's use alone: once it is ready, its ready flag
    // goes down under the block lock. The caller gives it back by
    // signalling it.
    STIOBuffer* TakeBlockBuffer(uint64_t block, bool& held);
    void LendBuffer(STIOBuffer* buffer);
    uint32_t FillBuffer(STIOBuffer* buffer, uint64_t block, uint64_t baseOffset);
    uint32_t CopyBlock(const STIOBuffer* source, STIOBuffer* buffer);
    // Gives every block buffer memory (or takes it away) once no one uses it.
    bool ChangeBlockMemory(bool give);

    static std::atomic<BlockCopyHook> smBlockCopyHook;

    // Guards taking a block buffer for use (its ready flag going down) and
    // the giving and taking of its memory, which only happen while it is
    // ready: memory in use is never freed.
    mutable BUCriticalSection mBlockCS;
};
