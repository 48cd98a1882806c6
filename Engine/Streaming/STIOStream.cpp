#include "Engine/Streaming/STIOStream.h"

#include <cstring>
#include <new>

#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "Engine/Streaming/STIOTask.h"
#include "Engine/Streaming/STStreamMgr.h"

STIOStream::STIOStream(Priorities_e priority, uint32_t bufferCount)
    : muiBufferCount(bufferCount != 0 ? bufferCount : 1), mucPriority(priority)
{
    mSize = kUnknownSize;
}

STIOStream::~STIOStream()
{
    Close();
}

bool STIOStream::CreateBuffers()
{
    mpBuffers = new (std::nothrow) STIOBuffer*[muiBufferCount];
    if (mpBuffers == nullptr)
        return false;
    for (uint32_t i = 0; i < muiBufferCount; ++i)
        mpBuffers[i] = new (std::nothrow) STIOBuffer(kBlockSize);
    for (uint32_t i = 0; i < muiBufferCount; ++i) {
        if (mpBuffers[i] == nullptr) {
            ReleaseBufferArray();
            return false;
        }
    }
    return true;
}

// A buffer still targeted by a task lives on until that task goes.
void STIOStream::ReleaseBufferArray()
{
    if (mpBuffers == nullptr)
        return;
    for (uint32_t i = 0; i < muiBufferCount; ++i) {
        if (mpBuffers[i] != nullptr)
            mpBuffers[i]->Release();
    }
    delete[] mpBuffers;
    mpBuffers = nullptr;
    mpWriteBuffer = nullptr;
}

void STIOStream::Stamp(STIOBuffer* buffer) const
{
    buffer->SetUseStamp(muiUseCounter++);
}

void STIOStream::Submit(STIOTask* task)
{
    gpStreamMgrPtr->RequestFileOperation(task);
}

// The open task fills the stream's size field: it is the task's only final
// target, and buffer 0 is signalled once it has run.
bool STIOStream::QueueOpen(uint32_t openFlags, bool synchronous)
{
    STIOBuffer* first = mpBuffers[0];
    first->ClearEvent();
    STIOTask* open = new STIOTask(mpFile, mucPriority, STIOTask::TYPE_OPEN, first, openFlags);
    if (open == nullptr) {
        first->Signal();
        return false;
    }
    open->SetFinalTargetBuffer(reinterpret_cast<unsigned char*>(&mSize), sizeof mSize);
    if (!synchronous) {
        open->AddRef();
        mpOpenTask = open;
    }
    Submit(open);
    Stamp(first);
    return true;
}

bool STIOStream::OpenStream(const char* path, uint32_t openFlags, bool synchronous, uint32_t workerIndex,
                            uint32_t cachePriority, const char* cachePath, uint64_t cacheFileOffset,
                            uint64_t cachedFileSize)
{
    Close();
    mSize = kUnknownSize;
    mFailed = 0;
    mucError = STIOERROR_NONE;
    mAccess = (openFlags & STStreamMgrBC::kOpenWrite) != 0 ? kAccWrite : kAccRead;
    if (!CreateBuffers()) {
        mFailed = 1;
        return false;
    }
    const uint32_t worker = workerIndex == kAnyWorker ? 0 : workerIndex;
    mpFile = gpStreamMgrPtr->RequestFileAccess(path, openFlags, worker, cachePriority, cachePath, cacheFileOffset,
                                               cachedFileSize);
    if (mpFile == nullptr) {
        mucError = STIOERROR_MISSING_FILE;
        mFailed = 1;
        ReleaseBufferArray();
        return false;
    }
    const bool queued = !mpFile->IsOpened() && QueueOpen(openFlags, synchronous);
    if ((openFlags & STStreamMgrBC::kOpenReadAhead) != 0)
        ReadNextBufferOffset(0, 0, false);
    if (synchronous && queued) {
        mpBuffers[0]->Wait();
        if (mpFile->IsOpened()) {
            mSize = mpFile->GetSize();
            return true;
        }
        TakeFileError(STIOERROR_CANCELLED);
        ReleaseBufferArray();
        return false;
    }
    if (synchronous || mpFile->IsOpened())
        mSize = mpFile->GetSize();
    return true;
}

// A read or open of the stream's own has failed: the stream fails with the
// file's error, or with the given one when the file shows none. Only the
// stream's own buffer or task tells whether it failed. The file's error byte
// is the result of the last operation on the file by any reader: a failed
// read of another stream, or of a stream already closed whose task still
// holds the file, leaves it set over a good read that needed no platform
// read (a block already in the file's block buffers); and a later read of
// the file clears it.
void STIOStream::TakeFileError(uint8_t otherwise)
{
    mucError = mpFile->GetError();
    if (mucError == STIOERROR_NONE)
        mucError = otherwise;
    mFailed = 1;
}

// A cached range ends with its range.
uint64_t STIOStream::GetStreamEnd() const
{
    if (mpFile == nullptr || !mpFile->IsOpened())
        return 0;
    return mpFile->GetDataEnd();
}

uint64_t STIOStream::GetBlockReadSize(uint64_t offset) const
{
    if (mpFile == nullptr || !mpFile->IsOpened())
        return kBlockSize;
    return mpFile->GetDataReadSize(offset);
}

bool STIOStream::GetBufferWithOffsetOrLessUsed(STIOBuffer*& buffer, uint64_t offset, uint64_t* heldEnd) const
{
    STIOBuffer* lessUsed = mpBuffers[0];
    for (uint32_t i = 0; i < muiBufferCount; ++i) {
        STIOBuffer* candidate = mpBuffers[i];
        const STIOBuffer::Block block = candidate->GetBlock();
        if (block.Covers(offset)) {
            buffer = candidate;
            if (heldEnd != nullptr)
                *heldEnd = block.End();
            return true;
        }
        if (candidate->GetUseStamp() < lessUsed->GetUseStamp())
            lessUsed = candidate;
    }
    buffer = lessUsed;
    return false;
}

STIOBuffer* STIOStream::GetLessUsedBuffer() const
{
    STIOBuffer* lessUsed = mpBuffers[0];
    for (uint32_t i = 1; i < muiBufferCount; ++i) {
        if (mpBuffers[i]->GetUseStamp() < lessUsed->GetUseStamp())
            lessUsed = mpBuffers[i];
    }
    return lessUsed;
}

void STIOStream::ReleasePendingTask()
{
    if (mpPendingTask == nullptr)
        return;
    mpPendingTask->Release();
    mpPendingTask = nullptr;
}

// Cancels the background read when it is still running and targets the
// buffer (any buffer when none is given). The stream lets go of it.
bool STIOStream::CancelAsyncRead(STIOBuffer* buffer)
{
    if (mpPendingTask == nullptr || mpPendingTask->GetRefCount() == 1)
        return false;
    if (buffer != nullptr && mpPendingTask->GetTargetBuffer() != buffer)
        return false;
    mpPendingTask->Cancel();
    ReleasePendingTask();
    return true;
}

// Queues a read of the block of the offset into the buffer, whose event
// the caller has cleared; kept as the background read when asked.
STIOTask* STIOStream::QueueRead(STIOBuffer* buffer, uint64_t offset, bool keep)
{
    STIOTask* task = new STIOTask(mpFile, mucPriority, STIOTask::TYPE_READ, buffer, offset);
    if (task == nullptr) {
        buffer->SetValidSize(0);
        buffer->Signal();
        return nullptr;
    }
    if (keep) {
        task->AddRef();
        mpPendingTask = task;
        mbPendingReadAhead = true;
    }
    Submit(task);
    return task;
}

// The block the reader will want after offset + size, jumping over the
// gaps between predicted regions.
uint64_t STIOStream::ValidatePredictedOffset(uint64_t offset) const
{
    const uint64_t block = offset & STIOStream::kBlockMask;
    if (mpPredictedOffsets == nullptr || muiPredictedCount == 0)
        return block;
    uint32_t next = 0;
    while (next < muiPredictedCount && mpPredictedOffsets[next].offset <= block)
        ++next;
    if (next == muiPredictedCount)
        return block;
    const OffsetAndSize* previous = next > 0 ? &mpPredictedOffsets[next - 1] : nullptr;
    if (previous != nullptr && previous->offset == 0)
        previous = nullptr;
    if (previous != nullptr && previous->offset == block)
        return block;
    if (mpPredictedOffsets[next].offset < block + GetBlockReadSize(block))
        return block;
    if (previous != nullptr && block < previous->offset + previous->size)
        return block;
    return mpPredictedOffsets[next].offset & STIOStream::kBlockMask;
}

void STIOStream::ReadNextBufferOffset(uint64_t offset, uint64_t size, bool cancelOld)
{
    if (mpBuffers == nullptr || muiBufferCount < 2)
        return;
    const uint64_t next = offset + size;
    const uint64_t end = GetStreamEnd();
    if (end != 0 && next >= end)
        return;
    const uint64_t target = ValidatePredictedOffset(next);
    STIOBuffer* buffer = nullptr;
    if (GetBufferWithOffsetOrLessUsed(buffer, target))
        return;
    // A buffer whose read was just cancelled would keep us waiting for the
    // worker to let it go: take another one.
    if (CancelAsyncRead(buffer) && cancelOld) {
        Stamp(buffer);
        buffer = GetLessUsedBuffer();
    }
    buffer->Wait();
    buffer->ClearEvent();
    Stamp(buffer);
    ReleasePendingTask();
    QueueRead(buffer, target, true);
}

// A buffer whose read failed or was cancelled is left empty.
bool STIOStream::MakeCurrent(STIOBuffer* buffer, uint64_t offset)
{
    const uint64_t start = buffer->GetOffset();
    const uint32_t valid = buffer->GetValidSize();
    if (valid == 0 || offset < start || offset - start > valid) {
        FailRequest(offset);
        return false;
    }
    mucError = STIOERROR_NONE;
    Stamp(buffer);
    mpBuf = buffer->GetMemory();
    mBufPos = start;
    mBufEnd = valid;
    mCursor = static_cast<unsigned int>(offset - start);
    return true;
}

void STIOStream::EmptyCurrent(uint64_t offset)
{
    mpBuf = nullptr;
    mBufPos = offset;
    mBufEnd = 0;
    mCursor = 0;
}

int STIOStream::UpdateBuf(bool wait, unsigned long long offset)
{
    if (mpBuffers == nullptr)
        return 0;
    if (offset == kCurrentPos)
        offset = GetPos();
    const uint64_t end = GetStreamEnd();
    if (end != 0 && offset >= end)
        return 0;
    STIOBuffer* buffer = nullptr;
    if (GetBufferWithOffsetOrLessUsed(buffer, offset)) {
        Stamp(buffer);
        const STIOBuffer::Block announced = buffer->GetBlock();
        ReadNextBufferOffset(announced.offset, announced.validSize, false);
        buffer->Wait();
        // A read of several blocks leaves its buffer on its last block: the
        // offset is then read afresh. A failed read leaves it empty.
        if (buffer->HoldsOffset(offset) || buffer->GetValidSize() == 0) {
            MakeCurrent(buffer, offset);
            return 0;
        }
        buffer = GetLessUsedBuffer();
    }
    CancelAsyncRead(nullptr);
    buffer->Wait();
    Stamp(buffer);
    buffer->ClearEvent();
    if (QueueRead(buffer, offset, false) == nullptr)
        return 0;
    const STIOBuffer::Block announced = buffer->GetBlock();
    ReadNextBufferOffset(announced.offset, announced.validSize, false);
    if (wait) {
        buffer->Wait();
        MakeCurrent(buffer, offset);
    }
    return 0;
}

// Copies from buffer to buffer, refilling as each is used up; dst may be
// null to skip.
unsigned int STIOStream::BaseReadNotInline(void* destination, unsigned int length)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    unsigned int delivered = 0;
    if (mCursor >= mBufEnd)
        UpdateBuf(true, kCurrentPos);
    while (delivered < length) {
        if (mCursor >= mBufEnd) {
            if (GetPos() < mSize)
                mFailed = 1;
            break;
        }
        const unsigned int left = mBufEnd - mCursor;
        const unsigned int n = left < length - delivered ? left : length - delivered;
        if (out != nullptr)
            std::memcpy(out + delivered, mpBuf + mCursor, n);
        mCursor += n;
        delivered += n;
        if (mCursor == mBufEnd)
            UpdateBuf(delivered < length, kCurrentPos);
    }
    return delivered;
}

bool STIOStream::IsCoveredByBuffers(uint64_t offset, uint64_t length) const
{
    const uint64_t end = offset + length;
    while (offset < end) {
        STIOBuffer* holder = nullptr;
        if (!GetBufferWithOffsetOrLessUsed(holder, offset, &offset))
            return false;
    }
    return true;
}

unsigned int STIOStream::ReadNotInline(void* destination, unsigned int length)
{
    if (mpBuffers == nullptr || length == 0)
        return 0;
    // The range is checked against the size the open found.
    WaitForOpenTask();
    const uint64_t position = GetPos();
    if (position >= mSize || length > mSize - position)
        return 0;
    if (mBufEnd - mCursor >= length || destination == nullptr)
        return BaseReadNotInline(destination, length);
    // A read still waiting for its file to open does not know its block yet.
    for (uint32_t i = 0; i < muiBufferCount; ++i) {
        if (mpBuffers[i]->GetValidSize() == STIOBuffer::kPendingOpen)
            mpBuffers[i]->Wait();
    }
    if (IsCoveredByBuffers(position, length))
        return BaseReadNotInline(destination, length);
    return ReadThroughTask(static_cast<unsigned char*>(destination), position, length);
}

// Whether a buffer will hold the block it announces once its read ends: a
// buffer at rest does, and so does one that a read of its own block fills.
// A read that fills caller memory too may move its buffer on block by block.
bool STIOStream::WillHoldItsBlock(STIOBuffer* buffer) const
{
    if (buffer->IsReady() || mpPendingTask == nullptr || mpPendingTask->GetTargetBuffer() != buffer)
        return true;
    return mbPendingReadAhead;
}

// The start of the request that the buffers hold or are being filled with,
// stamping each buffer of it; returns where it ends. Each step goes forward:
// the end of a block is taken from the look that found the position in it
// (a read failing in between empties the block, and its offset is not an
// end: a task started there would write before the caller's memory).
uint64_t STIOStream::FindLeadingPart(uint64_t offset, uint64_t end, uint32_t& count, STIOBuffer*& last)
{
    uint64_t position = offset;
    count = 0;
    STIOBuffer* holder = nullptr;
    uint64_t held = 0;
    while (position < end && GetBufferWithOffsetOrLessUsed(holder, position, &held)) {
        if (!WillHoldItsBlock(holder)) {
            holder->Wait();
            const STIOBuffer::Block block = holder->GetBlock();
            if (!block.Covers(position))
                break;
            held = block.End();
        }
        Stamp(holder);
        position = held < end ? held : end;
        last = holder;
        ++count;
    }
    return position;
}

// Copies the leading part once each of its buffers has its block; false
// when one has not (its read failed).
bool STIOStream::CopyLeadingPart(unsigned char* dst, uint64_t offset, uint64_t end)
{
    uint64_t position = offset;
    STIOBuffer* holder = nullptr;
    while (position < end && GetBufferWithOffsetOrLessUsed(holder, position)) {
        holder->Wait();
        if (!holder->HoldsOffset(position))
            return false;
        const uint64_t held = holder->GetOffset() + holder->GetValidSize();
        const uint64_t n = (held < end ? held : end) - position;
        std::memcpy(dst + (position - offset), holder->GetMemory() + (position - holder->GetOffset()), n);
        position += n;
    }
    return position == end;
}

// A request that could not be delivered: the stream fails with the file's
// error (a read error when the file has none), and stays at its start.
unsigned int STIOStream::FailRequest(uint64_t offset)
{
    TakeFileError(STIOERROR_READ_FAILED);
    EmptyCurrent(offset);
    return 0;
}

// Has one task fill the part of the request that no buffer holds (whole
// blocks straight into the caller's memory with one read, a partial last
// block through a buffer), copies what the buffers hold from the start of
// the request while the task runs, and reads ahead past the request.
unsigned int STIOStream::ReadThroughTask(unsigned char* dst, uint64_t offset, uint32_t length)
{
    const uint64_t end = offset + length;
    uint32_t leading = 0;
    STIOBuffer* last = nullptr;
    const uint64_t position = FindLeadingPart(offset, end, leading, last);
    if (position == end)
        return CopyLeadingPart(dst, offset, end) && MakeCurrent(last, end) ? length : FailRequest(offset);

    // The task goes into a buffer of its own when there is one, so that the
    // leading part can be copied while it runs; else the leading part is
    // copied first and its buffer (or the least recently used) takes the task.
    bool copied = true;
    STIOBuffer* chosen = nullptr;
    if (leading < muiBufferCount) {
        chosen = GetLessUsedBuffer();
        copied = false;
    } else if (!CopyLeadingPart(dst, offset, position)) {
        return FailRequest(offset);
    } else {
        chosen = leading == 1 ? last : GetLessUsedBuffer();
    }
    if (chosen != last) {
        CancelAsyncRead(chosen);
        chosen->Wait();
    }
    chosen->ClearEvent();
    STIOTask* task = new STIOTask(mpFile, mucPriority, STIOTask::TYPE_READ, chosen, position);
    if (task == nullptr) {
        chosen->SetValidSize(0);
        chosen->Signal();
        return FailRequest(offset);
    }
    task->SetFinalTargetBuffer(dst + (position - offset), static_cast<uint32_t>(end - position));
    // Held until the end of the request: its state tells whether it
    // delivered everything.
    task->AddRef();
    Submit(task);
    Stamp(chosen);
    const bool leadingCopied = copied || CopyLeadingPart(dst, offset, position);

    const uint64_t lastBlock = (end - 1) & STIOStream::kBlockMask;
    if (end < GetStreamEnd())
        ReadNextBufferOffset(lastBlock, GetBlockReadSize(lastBlock), false);

    // Polled for as long as the request's read may take.
    chosen->Wait(length);
    const bool delivered = task->GetState() == STIOTask::STATE_DONE;
    task->Release();
    if (!delivered || !leadingCopied)
        return FailRequest(offset);
    // A request ending in a partial block leaves that block in the buffer;
    // one read whole went past every buffer.
    if (!chosen->HoldsOffset(end - 1)) {
        mucError = STIOERROR_NONE;
        EmptyCurrent(end);
        return length;
    }
    return MakeCurrent(chosen, end) ? length : FailRequest(offset);
}

void STIOStream::SetPos(unsigned long long offset)
{
    EmptyCurrent(offset);
    if (mpBuffers != nullptr && offset < GetStreamEnd())
        ReadNextBufferOffset(offset, 0, true);
}

void STIOStream::SetPredictedOffsets(OffsetAndSize* offsets, unsigned int count)
{
    mpPredictedOffsets = offsets;
    muiPredictedCount = offsets != nullptr ? count : 0;
}

uint32_t STIOStream::ReadAsync(void* dst, uint32_t length, uint64_t offset, bool defer)
{
    if (mpBuffers == nullptr || dst == nullptr || length == 0)
        return 0;
    WaitForOpenTask();
    if (offset > mSize || length > mSize - offset)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(dst);
    if (mpPendingTask == nullptr || (mpPendingTask->GetFlags() & STIOTask::kFlagQueued) != 0) {
        STIOBuffer* buffer = nullptr;
        const bool held = GetBufferWithOffsetOrLessUsed(buffer, offset);
        buffer->Wait();
        if (held && buffer->HoldsOffset(offset)) {
            const uint64_t available = buffer->GetOffset() + buffer->GetValidSize() - offset;
            const uint32_t n = available < length ? static_cast<uint32_t>(available) : length;
            std::memcpy(out, buffer->GetMemory() + (offset - buffer->GetOffset()), n);
            if (n < length)
                ReadAsync(out + n, length - n, offset + n, defer);
            return length;
        }
        buffer->ClearEvent();
        Stamp(buffer);
        ReleasePendingTask();
        STIOTask* task = new STIOTask(mpFile, mucPriority, STIOTask::TYPE_READ, buffer, offset);
        if (task == nullptr) {
            buffer->SetValidSize(0);
            buffer->Signal();
            return 0;
        }
        task->AddRef();
        mpPendingTask = task;
        mbPendingReadAhead = false;
    }
    // A task carries a few destinations only: a full one goes now, and this
    // one is refused, to be asked again once the task has ended.
    if (!mpPendingTask->SetFinalTargetBuffer(out, length)) {
        if ((mpPendingTask->GetFlags() & STIOTask::kFlagQueued) == 0)
            Submit(mpPendingTask);
        return 0;
    }
    if (!defer)
        Submit(mpPendingTask);
    return length;
}

uint32_t STIOStream::WriteAsync(const void* src, uint32_t length, uint64_t offset, bool cacheWrite)
{
    if (mpBuffers == nullptr || src == nullptr || length == 0)
        return 0;
    STIOBuffer* buffer = GetLessUsedBuffer();
    buffer->Wait();
    if (!buffer->AllocMemory())
        return 0;
    buffer->ClearEvent();
    Stamp(buffer);
    const uint32_t n = length < buffer->GetCapacity() ? length : buffer->GetCapacity();
    buffer->SetBlock(offset, n);
    std::memcpy(buffer->GetMemory(), src, n);
    WriteOut(buffer, cacheWrite ? STIOTask::TYPE_CACHE_WRITE : STIOTask::TYPE_WRITE);
    return n;
}

// Queues a write of the buffer's valid bytes at its offset.
void STIOStream::WriteOut(STIOBuffer* buffer, uint8_t type)
{
    buffer->ClearEvent();
    STIOTask* task =
        new STIOTask(mpFile, mucPriority, static_cast<STIOTask::Types_e>(type), buffer, buffer->GetOffset());
    if (task == nullptr) {
        buffer->Signal();
        return;
    }
    Submit(task);
}

void STIOStream::FlushBuf(bool wait)
{
    if (mpBuffers == nullptr)
        return;
    uint64_t next = 0;
    if (mpWriteBuffer != nullptr) {
        mpWriteBuffer->SetValidSize(mCursor);
        next = mpWriteBuffer->GetOffset() + mCursor;
        WriteOut(mpWriteBuffer, STIOTask::TYPE_WRITE);
        mpWriteBuffer = nullptr;
    }
    STIOBuffer* buffer = GetLessUsedBuffer();
    if (buffer->GetRefCount() > 1 && !wait) {
        EmptyCurrent(next);
        return;
    }
    buffer->Wait();
    if (!buffer->AllocMemory()) {
        EmptyCurrent(next);
        return;
    }
    Stamp(buffer);
    buffer->SetBlock(next, 0);
    mpWriteBuffer = buffer;
    mpBuf = buffer->GetMemory();
    mBufPos = next;
    mBufEnd = buffer->GetCapacity();
    mCursor = 0;
}

void STIOStream::StartCache(uint64_t offset, uint64_t size)
{
    if (mpBuffers == nullptr || mpFile == nullptr)
        return;
    ReleasePendingTask();
    STIOTask* task = new STIOTask(mpFile, mucPriority, STIOTask::TYPE_CACHE_READ, mpBuffers[0], offset);
    if (task == nullptr)
        return;
    task->SetEndOffset(size != 0 ? offset + size : mpFile->GetSize());
    task->AddRef();
    mpPendingTask = task;
    mbPendingReadAhead = false;
    Submit(task);
}

bool STIOStream::HasAsyncOperationPending() const
{
    return mpPendingTask != nullptr && (mpPendingTask->GetFlags() & STIOTask::kFlagQueued) != 0;
}

bool STIOStream::IsOperationCompleted() const
{
    return mpPendingTask == nullptr || mpPendingTask->GetState() == STIOTask::STATE_DONE;
}

bool STIOStream::HasAnyBufferReady() const
{
    if (mpBuffers == nullptr)
        return false;
    for (uint32_t i = 0; i < muiBufferCount; ++i) {
        if (mpBuffers[i]->GetRefCount() == 1)
            return true;
    }
    return false;
}

void STIOStream::AbortAllOperation()
{
    CancelAsyncRead(nullptr);
    ReleasePendingTask();
}

bool STIOStream::AllocDynamicMemory()
{
    bool allocated = mpFile == nullptr || mpFile->AllocDynamicMemory();
    for (uint32_t i = 0; mpBuffers != nullptr && i < muiBufferCount; ++i)
        allocated = mpBuffers[i]->AllocMemory() && allocated;
    return allocated;
}

void STIOStream::FreeDynamicMemory()
{
    EmptyCurrent(GetPos());
    for (uint32_t i = 0; mpBuffers != nullptr && i < muiBufferCount; ++i) {
        mpBuffers[i]->Wait();
        mpBuffers[i]->FreeMemory();
    }
    if (mpFile != nullptr)
        mpFile->FreeDynamicMemory();
}

// While a background read runs, the block goes with its buffer at once:
// the stream may let go of the read before it closes.
void STIOStream::SetDeferredBlock(void* block)
{
    if (mpPendingTask != nullptr && mpPendingTask->GetRefCount() > 1 && mpPendingTask->GetTargetBuffer() != nullptr) {
        mpPendingTask->GetTargetBuffer()->SetDeferredBlock(block);
        return;
    }
    STIOBuffer::FreeBlock(mpDeferredBlock);
    mpDeferredBlock = block;
}

// The open task writes the stream's size when it runs: it must have run
// before the stream is read or goes. A stream closed by a task of the
// worker its open is queued on (a cached file whose last reference a task
// dropped, closing its cache stream) has the open run there and then.
void STIOStream::WaitForOpenTask()
{
    if (mpOpenTask == nullptr)
        return;
    if (mpOpenTask->GetRefCount() > 1 && mpBuffers != nullptr) {
        gpStreamMgrPtr->RunQueuedTaskNow(mpOpenTask);
        mpBuffers[0]->Wait();
    }
    mpOpenTask->Release();
    mpOpenTask = nullptr;
}

void STIOStream::Close()
{
    if (mpWriteBuffer != nullptr) {
        mpWriteBuffer->SetValidSize(mCursor);
        WriteOut(mpWriteBuffer, STIOTask::TYPE_WRITE);
        mpWriteBuffer->Wait();
        mpWriteBuffer = nullptr;
    }
    if (mpDeferredBlock != nullptr) {
        STIOBuffer* keeper = mpPendingTask != nullptr ? mpPendingTask->GetTargetBuffer()
                             : mpBuffers != nullptr   ? mpBuffers[0]
                                                      : nullptr;
        if (keeper != nullptr)
            keeper->SetDeferredBlock(mpDeferredBlock);
        else
            STIOBuffer::FreeBlock(mpDeferredBlock);
        mpDeferredBlock = nullptr;
    }
    WaitForOpenTask();
    AbortAllOperation();
    ReleaseBufferArray();
    if (mpFile != nullptr) {
        gpStreamMgrPtr->UnregisterFileAccess(mpFile);
        mpFile = nullptr;
    }
    EmptyCurrent(0);
}
