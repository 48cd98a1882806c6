// One file operation of the streaming road, executed by the streaming
// worker one 128 KiB block at a time: an open, a read into a block buffer
// (and on into the caller's memory), a write, a decompression, a background
// cache read or write, or a cache flush.
//
// A task holds one reference on its file and on each of its buffers. It is
// created with one reference, handed over with the task to the worker,
// whose completion call releases it; a stream that keeps the task holds one
// more. It is destroyed at 0. Its state is read and changed only under its
// lock, so that its owner can cancel it while the worker runs it.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Streaming/STIOErrors.h"

class STFile;
class STIOBuffer;
class STWorkerThread;

class STIOTask {
    BU_DECLARE_POOL(STIOTask, 16)

public:
    enum Types_e : uint8_t {
        TYPE_OPEN = 0,
        TYPE_READ = 1,
        TYPE_WRITE = 2,
        TYPE_DECOMPRESS = 3,
        TYPE_CACHE_READ = 4,
        TYPE_CACHE_WRITE = 5,
        TYPE_CACHE_FLUSH = 6,
    };
    enum States_e : uint8_t {
        STATE_TO_RUN = 0,
        STATE_DOING_IO = 1,
        STATE_POST_PROCESSING = 2,
        STATE_DONE = 3,
        STATE_CANCELLED = 4,
    };
    static constexpr uint32_t kFlagServedFromCache = 0x1;
    static constexpr uint32_t kFlagQueued = 0x2;
    static constexpr uint32_t kMaxFinalTargets = 5;
    static constexpr uint32_t kBlockSize = 0x20000;
    // Clears the offset within a block.
    static constexpr uint64_t kBlockMask = ~static_cast<uint64_t>(kBlockSize - 1);
    // Offset of a read created before its file was open: it is taken from
    // the target buffer when the task runs.
    static constexpr uint64_t kOffsetFromBuffer = ~0ull;

    // A read (type 1) sets its target buffer up for the block of the offset;
    // an open task carries the open flags as its offset.
    STIOTask(STFile* file, uint8_t priority, Types_e type, STIOBuffer* target, uint64_t offset);
    ~STIOTask();
    STIOTask(const STIOTask&) = delete;
    STIOTask& operator=(const STIOTask&) = delete;

    void AddRef() { miRefCount.fetch_add(1); }
    // Drops one reference; the task is destroyed at 0.
    void Release();
    int32_t GetRefCount() const { return miRefCount.load(); }

    // The worker that runs the task: its file's (0 without a file, and for
    // decompressions and cache flushes).
    uint32_t GetWorker();
    // The file the task really reads or writes: the cache file of a read
    // served from it and of a cache write.
    STFile* GetFile() const;

    // Runs one step of the task on the worker. A task that must run again
    // (the next block of a read) is left in state 0.
    STIOErrors_e ExecuteTask(STWorkerThread* worker);

    // Appends caller memory that the task fills, in order. False when the
    // task already has its kMaxFinalTargets.
    bool SetFinalTargetBuffer(unsigned char* dst, uint32_t length);
    // Delivers the block in the target buffer to the final targets, from
    // the task offset on: copying when asked, else only advancing (the
    // block already landed there).
    void UpdateFinalTargetBuffer(bool copy, uint32_t available);
    uint32_t GetFinalTargetCount() const { return muiTargetCount; }
    // Hands the block read into the decompression buffer to a decompress
    // task, and moves on to the next block when targets remain.
    void SubmitDecompressionTask();

    // Cancels the task unless it has already finished: state 4 and an
    // empty target buffer. True when it was doing I/O.
    bool Cancel();

    uint8_t GetState();
    void SetState(uint8_t state);
    uint32_t GetFlags() const { return muiFlags.load(); }
    void SetFlags(uint32_t flags) { muiFlags.fetch_or(flags); }
    uint8_t GetPriority() const { return mucPriority; }
    Types_e GetType() const { return meType; }
    uint64_t GetOffset() const { return mOffset; }
    void SetEndOffset(uint64_t end) { mEndOffset = end; }
    STIOBuffer* GetTargetBuffer() const { return mpTargetBuffer; }
    STIOBuffer* GetDecompressionBuffer() const { return mpDecompressionBuffer; }
    // Gives the task a decompression buffer, with one reference on it.
    void SetDecompressionBuffer(STIOBuffer* buffer);

    STIOTask* GetNext() const { return mpNext; }
    void SetNext(STIOTask* next) { mpNext = next; }

private:
    // Moves to the state under the lock; false when the task was cancelled.
    bool EnterState(uint8_t state);
    void SetUpReadBuffer();
    void GiveTargetMemory();
    bool IsDirectRead() const;
    bool WantsWholeBlocks() const;
    STIOErrors_e ReadDirectBlocks(STFile* source);
    void ReleaseBuffers();
    void DropFirstTarget();
    void Rearm();

    STIOErrors_e ExecuteOpen();
    STIOErrors_e ExecuteRead();
    STIOErrors_e ExecuteWrite();
    STIOErrors_e ExecuteDecompress();
    STIOErrors_e ExecuteCacheFlush();
    STIOErrors_e FinishCacheRead();
    STIOErrors_e FinishRead(bool direct);
    bool IsServedFromCache() const;
    uint64_t ResolvedOffset() const;

    std::atomic<int32_t> miRefCount{1};
    // Guards the state, so that the owner can cancel while the worker runs the task.
    BUCriticalSection mTaskCS;
    STFile* mpFile;
    uint8_t mucPriority;
    unsigned char* mpTargets[kMaxFinalTargets] = {};
    uint32_t muiTargetLengths[kMaxFinalTargets] = {};
    uint32_t muiTargetCount = 0;
    STIOBuffer* mpTargetBuffer;
    STIOBuffer* mpDecompressionBuffer = nullptr;
    Types_e meType;
    uint8_t mucState = STATE_TO_RUN;
    std::atomic<uint32_t> muiFlags{0};
    uint64_t mOffset;
    uint64_t mEndOffset = 0;
    STIOTask* mpNext = nullptr;
};
