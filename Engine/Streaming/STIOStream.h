// The byte stream of the streaming road: packages, discardable resource
// data, language maps, movies and the sound engine's files are read through
// it. It owns a few 128 KiB block buffers and keeps them filled ahead of the
// reader with read tasks of the streaming worker, jumps over the gaps
// between predicted regions, and has large reads land straight in the
// caller's memory.
//
//   STIOStream stream(STIOStream::PRIORITY_40, 2);
//   if (stream.OpenStream("L:/Main.pak", 0x11, true, 0, 0, nullptr, 0, 0))
//       stream.Read(header, sizeof header);
//   stream.Close();
//
// A stream is used by one thread at a time. Reads past the end of the file
// deliver nothing; a failed read sets the stream's failure flag and its
// error (STIOErrors_e).
#pragma once

#include <cstdint>

#include "BaseUtils/Stream/BUStream.h"

class STFile;
class STIOBuffer;
class STIOTask;

class STIOStream : public BUStream {
public:
    // Larger is more urgent; 0 is background caching.
    enum Priorities_e : uint8_t {
        PRIORITY_BACKGROUND = 0,
        PRIORITY_10 = 10,
        PRIORITY_20 = 20,
        PRIORITY_30 = 30,
        PRIORITY_40 = 40,
    };
    static constexpr uint32_t kBlockSize = 0x20000;
    // Clears the offset within a block.
    static constexpr uint64_t kBlockMask = ~static_cast<uint64_t>(kBlockSize - 1);
    static constexpr uint64_t kUnknownSize = ~0ull;
    static constexpr uint32_t kAnyWorker = ~0u;

    // A buffer count of 0 means 1. Nothing is allocated until OpenStream.
    STIOStream(Priorities_e priority, uint32_t bufferCount);
    ~STIOStream() override;

    // Opens the shared file of the path (open flags of the stream manager).
    // A synchronous open waits for the file and fails, freeing the buffers,
    // when it cannot be opened; an asynchronous one leaves the size unknown
    // until its open task has run.
    bool OpenStream(const char* path, uint32_t openFlags, bool synchronous, uint32_t workerIndex,
                    uint32_t cachePriority, const char* cachePath, uint64_t cacheFileOffset, uint64_t cachedFileSize);

    int UpdateBuf(bool wait, unsigned long long offset) override;
    void FlushBuf(bool wait) override;
    void Close() override;
    // The caller keeps the array, sorted by offset, alive while it is set.
    void SetPredictedOffsets(OffsetAndSize* offsets, unsigned int count) override;
    using BUStream::SetPos;
    void SetPos(unsigned long long offset) override;
    unsigned int ReadNotInline(void* destination, unsigned int length) override;

    // Fills dst with length bytes at offset in the background; returns the
    // bytes accepted. Deferred calls add destinations to one task, to be
    // submitted by the next call that is not deferred; a range already
    // buffered is copied at once. 0 past the end of the file, and when the
    // task already carries its five destinations (it is submitted then).
    uint32_t ReadAsync(void* dst, uint32_t length, uint64_t offset, bool defer);
    uint32_t WriteAsync(const void* src, uint32_t length, uint64_t offset, bool cacheWrite);
    // Reads a range block by block in the background (size 0: to the end).
    void StartCache(uint64_t offset, uint64_t size);

    // A background read exists and has been queued.
    bool HasAsyncOperationPending() const;
    // No background read, or it has ended.
    bool IsOperationCompleted() const;
    // Some buffer is targeted by no task.
    bool HasAnyBufferReady() const;
    void AbortAllOperation();
    // Gives the block memory of an idle stream and of its file back, and
    // retakes it; the file's goes once other streams' reads are done with it.
    bool AllocDynamicMemory();
    void FreeDynamicMemory();

    // A heap block to free when the stream closes, once no read can land
    // in it any more.
    void SetDeferredBlock(void* block);
    uint8_t GetError() const { return mucError; }
    // Priority of the tasks the stream queues from now on; tasks already
    // queued keep theirs. A stream shared by requests of several urgencies
    // takes each request's own.
    void SetPriority(Priorities_e priority) { mucPriority = priority; }
    Priorities_e GetPriority() const { return static_cast<Priorities_e>(mucPriority); }
    STFile* GetFile() const { return mpFile; }

private:
    bool CreateBuffers();
    void ReleaseBufferArray();
    bool QueueOpen(uint32_t openFlags, bool synchronous);
    void Stamp(STIOBuffer* buffer) const;
    uint64_t GetStreamEnd() const;
    uint64_t GetBlockReadSize(uint64_t offset) const;
    // heldEnd, when given, receives the end of the holder's block from the
    // same look at it that found the offset inside.
    bool GetBufferWithOffsetOrLessUsed(STIOBuffer*& buffer, uint64_t offset, uint64_t* heldEnd = nullptr) const;
    STIOBuffer* GetLessUsedBuffer() const;
    void ReadNextBufferOffset(uint64_t offset, uint64_t size, bool cancelOld);
    uint64_t ValidatePredictedOffset(uint64_t offset) const;
    bool CancelAsyncRead(STIOBuffer* buffer);
    void ReleasePendingTask();
    STIOTask* QueueRead(STIOBuffer* buffer, uint64_t offset, bool keep);
    void Submit(STIOTask* task);
    bool MakeCurrent(STIOBuffer* buffer, uint64_t offset);
    void EmptyCurrent(uint64_t offset);
    void TakeFileError(uint8_t otherwise);
    unsigned int BaseReadNotInline(void* destination, unsigned int length);
    bool IsCoveredByBuffers(uint64_t offset, uint64_t length) const;
    unsigned int ReadThroughTask(unsigned char* dst, uint64_t offset, uint32_t length);
    bool WillHoldItsBlock(STIOBuffer* buffer) const;
    uint64_t FindLeadingPart(uint64_t offset, uint64_t end, uint32_t& count, STIOBuffer*& last);
    bool CopyLeadingPart(unsigned char* dst, uint64_t offset, uint64_t end);
    unsigned int FailRequest(uint64_t offset);
    void WriteOut(STIOBuffer* buffer, uint8_t type);
    void WaitForOpenTask();

    STIOBuffer** mpBuffers = nullptr;
    uint32_t muiBufferCount;
    mutable uint32_t muiUseCounter = 1;
    STIOTask* mpPendingTask = nullptr;
    // Set while the pending task is a read-ahead: a read of its buffer's own
    // block, with no caller memory to fill.
    bool mbPendingReadAhead = false;
    STIOTask* mpOpenTask = nullptr;
    STIOBuffer* mpWriteBuffer = nullptr;
    OffsetAndSize* mpPredictedOffsets = nullptr;
    uint32_t muiPredictedCount = 0;
    void* mpDeferredBlock = nullptr;
    uint8_t mucPriority;
    STFile* mpFile = nullptr;
    uint8_t mucError = 0;
};
