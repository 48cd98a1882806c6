#include "Engine/Streaming/STIOTask.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Streaming/STCachedFile.h"
#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "Engine/Streaming/STStreamMgr.h"

BUPool<STIOTask, 16> STIOTask::sPool;

namespace {

uint32_t ReadSize(const STFile* file, uint64_t offset)
{
    return static_cast<uint32_t>(file->GetDataReadSize(offset));
}

void GiveBack(STIOBuffer*& buffer)
{
    if (buffer == nullptr)
        return;
    STIOBuffer* given = buffer;
    buffer = nullptr;
    given->Signal();
    given->Release();
}

} // namespace

STIOTask::STIOTask(STFile* file, uint8_t priority, Types_e type, STIOBuffer* target, uint64_t offset)
    : mpFile(file), mucPriority(priority), mpTargetBuffer(target), meType(type), mOffset(offset)
{
    if (mpFile != nullptr)
        mpFile->AddRef();
    if (mpTargetBuffer == nullptr)
        return;
    mpTargetBuffer->AddRef();
    if (mpFile != nullptr && meType == TYPE_READ)
        SetUpReadBuffer();
}

STIOTask::~STIOTask()
{
    ReleaseBuffers();
    if (mpFile != nullptr)
        gpStreamMgrPtr->UnregisterFileAccess(mpFile);
}

void STIOTask::Release()
{
    const int32_t previous = miRefCount.fetch_sub(1);
    BU_ASSERT(previous > 0, "task released more often than taken");
    if (previous == 1)
        delete this;
}

// The target buffer announces the block it will hold, so that its owner
// finds the data there while the read is still in flight. Before the file
// is open its block is unknown: the buffer holds only the offset asked
// for, with a valid size of 1, until the task runs.
void STIOTask::SetUpReadBuffer()
{
    if (!mpFile->IsOpened() || mpFile->GetBlockSize() == 0) {
        mpTargetBuffer->SetBlock(mOffset, STIOBuffer::kPendingOpen);
        mOffset = kOffsetFromBuffer;
        return;
    }
    GiveTargetMemory();
    mpTargetBuffer->SetBlock(mOffset & STIOTask::kBlockMask, ReadSize(mpFile, mOffset));
}

// A whole block at least, in whole blocks.
void STIOTask::GiveTargetMemory()
{
    if (mpTargetBuffer->GetMemory() != nullptr)
        return;
    const uint32_t capacity = mpTargetBuffer->GetCapacity();
    const uint32_t rounded = (capacity + kBlockSize - 1) & ~(kBlockSize - 1);
    const uint32_t blockSize = mpFile->GetBlockSize() != 0 ? mpFile->GetBlockSize() : kBlockSize;
    mpTargetBuffer->SetCapacity(rounded > blockSize ? rounded : blockSize);
    mpTargetBuffer->AllocMemory();
}

uint64_t STIOTask::ResolvedOffset() const
{
    if (mOffset == kOffsetFromBuffer && mpTargetBuffer != nullptr)
        return mpTargetBuffer->GetOffset();
    return mOffset;
}

// A read of a chunk the cache file holds goes to the cache file's worker
// and is served from it.
uint32_t STIOTask::GetWorker()
{
    muiFlags.fetch_and(~kFlagServedFromCache);
    if (meType == TYPE_DECOMPRESS || meType == TYPE_CACHE_FLUSH || mpFile == nullptr)
        return 0;
    if (meType == TYPE_READ && mpFile->IsCacheFile()) {
        auto* cached = static_cast<STCachedFile*>(mpFile);
        if (cached->IsChunkCached(ResolvedOffset())) {
            muiFlags.fetch_or(kFlagServedFromCache);
            return cached->GetCacheFile()->GetWorkerIndex();
        }
    }
    return mpFile->GetWorkerIndex();
}

bool STIOTask::IsServedFromCache() const
{
    return (muiFlags.load() & kFlagServedFromCache) != 0 && mpFile != nullptr && mpFile->IsCacheFile() &&
           static_cast<STCachedFile*>(mpFile)->GetCacheFile() != nullptr;
}

STFile* STIOTask::GetFile() const
{
    const bool cacheWrite = meType == TYPE_CACHE_WRITE && mpFile != nullptr && mpFile->IsCacheFile() &&
                            static_cast<STCachedFile*>(mpFile)->GetCacheFile() != nullptr;
    if (cacheWrite || IsServedFromCache())
        return static_cast<STCachedFile*>(mpFile)->GetCacheFile();
    return mpFile;
}

uint8_t STIOTask::GetState()
{
    BUScopedLock lock(mTaskCS);
    return mucState;
}

void STIOTask::SetState(uint8_t state)
{
    BUScopedLock lock(mTaskCS);
    mucState = state;
}

bool STIOTask::EnterState(uint8_t state)
{
    BUScopedLock lock(mTaskCS);
    if (mucState == STATE_CANCELLED)
        return false;
    mucState = state;
    return true;
}

// A finished task is left alone: its buffer may already serve a later read.
bool STIOTask::Cancel()
{
    uint8_t state;
    {
        BUScopedLock lock(mTaskCS);
        state = mucState;
        if (state != STATE_DONE && state != STATE_CANCELLED) {
            mucState = STATE_CANCELLED;
            if (mpTargetBuffer != nullptr)
                mpTargetBuffer->SetValidSize(0);
        }
    }
    const bool doingIO = state == STATE_DOING_IO;
    if (doingIO && mpFile != nullptr)
        mpFile->CancelCurrentOperation();
    return doingIO;
}

void STIOTask::SetDecompressionBuffer(STIOBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->AddRef();
    if (mpDecompressionBuffer != nullptr)
        mpDecompressionBuffer->Release();
    mpDecompressionBuffer = buffer;
}

void STIOTask::ReleaseBuffers()
{
    if (mpTargetBuffer != nullptr)
        mpTargetBuffer->Release();
    if (mpDecompressionBuffer != nullptr)
        mpDecompressionBuffer->Release();
    mpTargetBuffer = nullptr;
    mpDecompressionBuffer = nullptr;
}

bool STIOTask::SetFinalTargetBuffer(unsigned char* dst, uint32_t length)
{
    BU_ASSERT((muiFlags.load() & kFlagQueued) == 0, "targets added to a queued task");
    if (muiTargetCount >= kMaxFinalTargets)
        return false;
    mpTargets[muiTargetCount] = dst;
    muiTargetLengths[muiTargetCount] = length;
    ++muiTargetCount;
    return true;
}

void STIOTask::DropFirstTarget()
{
    BU_ASSERT(muiTargetCount > 0, "no target to drop");
    --muiTargetCount;
    for (uint32_t i = 0; i < muiTargetCount; ++i) {
        mpTargets[i] = mpTargets[i + 1];
        muiTargetLengths[i] = muiTargetLengths[i + 1];
    }
    mpTargets[muiTargetCount] = nullptr;
    muiTargetLengths[muiTargetCount] = 0;
}

void STIOTask::UpdateFinalTargetBuffer(bool copy, uint32_t available)
{
    uint32_t position = static_cast<uint32_t>(mOffset % kBlockSize);
    while (muiTargetCount != 0 && position < available) {
        const uint32_t left = available - position;
        const uint32_t n = muiTargetLengths[0] < left ? muiTargetLengths[0] : left;
        if (n == 0)
            return;
        if (copy)
            STStreamMgrBC::MemCopy(mpTargets[0], mpTargetBuffer->GetMemory() + position, n);
        mpTargets[0] += n;
        muiTargetLengths[0] -= n;
        if (muiTargetLengths[0] == 0)
            DropFirstTarget();
        position += n;
    }
}

STIOErrors_e STIOTask::ExecuteTask(STWorkerThread*)
{
    if (mpFile == nullptr && meType < TYPE_CACHE_FLUSH)
        return STIOERROR_CANCELLED;
    switch (meType) {
    case TYPE_OPEN:
        return ExecuteOpen();
    case TYPE_READ:
    case TYPE_CACHE_READ:
        return ExecuteRead();
    case TYPE_WRITE:
    case TYPE_CACHE_WRITE:
        return ExecuteWrite();
    case TYPE_DECOMPRESS:
        return ExecuteDecompress();
    case TYPE_CACHE_FLUSH:
        return ExecuteCacheFlush();
    }
    return STIOERROR_NOT_SUPPORTED;
}

// The first final target is the opener's size field: it gives the file its
// size before the open and takes the size the open found.
STIOErrors_e STIOTask::ExecuteOpen()
{
    const uint32_t openFlags = static_cast<uint32_t>(mOffset);
    if (!mpFile->IsOpened()) {
        uint64_t size = mpFile->GetSize();
        if (muiTargetCount != 0)
            std::memcpy(&size, mpTargets[0], sizeof size);
        mpFile->SetSize(size);
        const uint32_t opened = mpFile->Open(openFlags);
        if (opened != STIOERROR_NONE)
            return static_cast<STIOErrors_e>(opened);
        if ((openFlags & STStreamMgrBC::kOpenNoHeader) == 0) {
            if ((openFlags & STStreamMgrBC::kOpenUncompressed) != 0) {
                mpFile->InitUncompressedFile();
            } else {
                const uint32_t header = mpFile->ReadFileHeader();
                if (header != STIOERROR_NONE)
                    return static_cast<STIOErrors_e>(header);
            }
        }
    }
    const uint64_t size = mpFile->GetSize();
    if (muiTargetCount != 0)
        std::memcpy(mpTargets[0], &size, sizeof size);
    mpFile->SetOpened();
    if (!EnterState(STATE_DONE))
        return STIOERROR_CANCELLED;
    if (mpTargetBuffer != nullptr)
        mpTargetBuffer->Signal();
    return STIOERROR_NONE;
}

// A block goes straight into the caller's memory when it is the only
// target, wants more than this block, and both ends are aligned.
bool STIOTask::IsDirectRead() const
{
    if (muiTargetCount != 1 || mpTargets[0] == nullptr)
        return false;
    if (mpTargetBuffer->GetValidSize() >= muiTargetLengths[0])
        return false;
    return mOffset % kBlockSize == 0 && reinterpret_cast<uintptr_t>(mpTargets[0]) % STIOBuffer::kMemoryAlignment == 0;
}

STIOErrors_e STIOTask::ExecuteRead()
{
    // The cancellation wakes the buffer's waiters: a signal here as well
    // could land after the owner has given the buffer its next read.
    if (!mpFile->IsOpened())
        return STIOERROR_CANCELLED;
    if (mpTargetBuffer == nullptr || !EnterState(STATE_DOING_IO))
        return STIOERROR_CANCELLED;
    GiveTargetMemory();
    if (mOffset == kOffsetFromBuffer) {
        mOffset = mpTargetBuffer->GetOffset();
        mpTargetBuffer->SetBlock(mOffset & STIOTask::kBlockMask, ReadSize(mpFile, mOffset));
    }
    if (meType == TYPE_CACHE_READ && mpFile->IsCacheFile() &&
        static_cast<STCachedFile*>(mpFile)->IsChunkOffsetCached(mOffset))
        return EnterState(STATE_POST_PROCESSING) ? FinishCacheRead() : STIOERROR_CANCELLED;
    STFile* source = GetFile();
    const bool served = source != mpFile;
    const uint64_t base = served ? static_cast<STCachedFile*>(mpFile)->GetCacheFileOffset() : 0;
    if (mpFile->IsCompressed() || meType == TYPE_CACHE_READ) {
        const uint32_t read = source->ReadInternal(mpDecompressionBuffer, mOffset, base);
        if (read != STIOERROR_NONE)
            return static_cast<STIOErrors_e>(read);
        if (!EnterState(STATE_POST_PROCESSING))
            return STIOERROR_CANCELLED;
        if (meType == TYPE_CACHE_READ)
            return FinishCacheRead();
        SubmitDecompressionTask();
        return STIOERROR_NONE;
    }
    if (!served && !mpFile->IsCacheFile() && WantsWholeBlocks()) {
        const STIOErrors_e whole = ReadDirectBlocks(source);
        if (whole != STIOERROR_NONE)
            return whole;
        if (muiTargetCount == 0)
            return EnterState(STATE_POST_PROCESSING) ? FinishRead(true) : STIOERROR_CANCELLED;
    }
    const bool direct = IsDirectRead();
    unsigned char* own = direct ? mpTargetBuffer->SwapMemory(mpTargets[0]) : nullptr;
    STIOBuffer* target = mpTargetBuffer;
    const uint32_t read = source->ReadInternal(target, mOffset, base);
    if (direct)
        mpTargetBuffer->SwapMemory(own);
    if (read != STIOERROR_NONE)
        return static_cast<STIOErrors_e>(read);
    if (!EnterState(STATE_POST_PROCESSING))
        return STIOERROR_CANCELLED;
    return FinishRead(direct);
}

// A request for at least one whole block, from a block boundary into one
// aligned destination.
bool STIOTask::WantsWholeBlocks() const
{
    if (muiTargetCount != 1 || mpTargets[0] == nullptr || muiTargetLengths[0] < kBlockSize)
        return false;
    return mOffset % kBlockSize == 0 && reinterpret_cast<uintptr_t>(mpTargets[0]) % STIOBuffer::kMemoryAlignment == 0;
}

// Reads every whole block the caller wants with one platform read, straight
// into the caller's memory; a partial block after them then goes through the
// buffer as any read's. The file's block buffers hold the same bytes as the
// file (plain files only come here), so they are not looked at. A buffer
// left with no block to hold forgets the one it announced.
STIOErrors_e STIOTask::ReadDirectBlocks(STFile* source)
{
    const uint64_t length = uint64_t{muiTargetLengths[0] / kBlockSize} * kBlockSize;
    if (mOffset + length > source->GetSize())
        return STIOERROR_NONE;
    uint32_t size = static_cast<uint32_t>(length);
    const uint32_t read = source->Read(mpTargets[0], mOffset, size);
    if (read != STIOERROR_NONE)
        return static_cast<STIOErrors_e>(read);
    if (size != length)
        return STIOERROR_READ_FAILED;
    mpTargets[0] += length;
    muiTargetLengths[0] -= static_cast<uint32_t>(length);
    mOffset += length;
    if (muiTargetLengths[0] == 0) {
        DropFirstTarget();
        mpTargetBuffer->SetBlock(STIOBuffer::kNoBlock, 0);
        return STIOERROR_NONE;
    }
    mpTargetBuffer->SetBlock(mOffset, ReadSize(mpFile, mOffset));
    return STIOERROR_NONE;
}

// The block read in turn for the cache goes back to the file; the task runs
// again for the next block until the end of its range, while the file
// still caches.
STIOErrors_e STIOTask::FinishCacheRead()
{
    const uint64_t advance = mpFile->GetDataReadSize(mOffset);
    mOffset += advance;
    GiveBack(mpDecompressionBuffer);
    const bool caching = !mpFile->IsCacheFile() || static_cast<STCachedFile*>(mpFile)->IsCachingEnabled();
    const bool more = advance != 0 && mOffset < mEndOffset && caching;
    return EnterState(more ? STATE_TO_RUN : STATE_DONE) ? STIOERROR_NONE : STIOERROR_CANCELLED;
}

STIOErrors_e STIOTask::FinishRead(bool direct)
{
    const uint32_t valid = mpTargetBuffer->GetValidSize();
    const uint32_t position = static_cast<uint32_t>(mOffset % kBlockSize);
    UpdateFinalTargetBuffer(!direct, valid);
    if (muiTargetCount == 0) {
        if (!EnterState(STATE_DONE))
            return STIOERROR_CANCELLED;
        mpTargetBuffer->Signal();
        return STIOERROR_NONE;
    }
    // A block that brought nothing, or nothing at or after the task's
    // offset (a range running past the end of the file), would make the
    // task run for ever.
    if (valid == 0 || position >= valid)
        return STIOERROR_READ_FAILED;
    Rearm();
    return EnterState(STATE_TO_RUN) ? STIOERROR_NONE : STIOERROR_CANCELLED;
}

// On to the next block: the stream manager queues the task again.
void STIOTask::Rearm()
{
    mOffset = mpTargetBuffer->GetBlock().End();
    mpTargetBuffer->SetBlock(mOffset, ReadSize(mpFile, mOffset));
}

void STIOTask::SubmitDecompressionTask()
{
    STIOTask* decompress = new STIOTask(mpFile, mucPriority, TYPE_DECOMPRESS, mpTargetBuffer, mOffset);
    if (decompress == nullptr) {
        GiveBack(mpDecompressionBuffer);
        SetState(STATE_DONE);
        return;
    }
    for (uint32_t i = 0; i < muiTargetCount; ++i)
        decompress->SetFinalTargetBuffer(mpTargets[i], muiTargetLengths[i]);
    decompress->mpDecompressionBuffer = mpDecompressionBuffer;
    const uint32_t block = mpDecompressionBuffer != nullptr ? mpDecompressionBuffer->GetValidSize() : 0;
    mpDecompressionBuffer = nullptr;
    gpStreamMgrPtr->RequestFileOperation(decompress);

    UpdateFinalTargetBuffer(false, block);
    if (muiTargetCount == 0 || block == 0) {
        SetState(STATE_DONE);
        return;
    }
    mOffset = (mOffset & STIOTask::kBlockMask) + block;
    SetState(STATE_TO_RUN);
}

STIOErrors_e STIOTask::ExecuteDecompress()
{
    if (mpTargetBuffer == nullptr || mpDecompressionBuffer == nullptr || !EnterState(STATE_POST_PROCESSING))
        return STIOERROR_CANCELLED;
    GiveTargetMemory();
    uint32_t length = mpTargetBuffer->GetCapacity();
    const uint32_t result =
        mpFile->DecompressBuffer(mpDecompressionBuffer, reinterpret_cast<char*>(mpTargetBuffer->GetMemory()), length);
    if (result != STIOERROR_NONE)
        return static_cast<STIOErrors_e>(result);
    mpTargetBuffer->SetBlock(mOffset & STIOTask::kBlockMask, length);
    UpdateFinalTargetBuffer(true, length);
    if (!EnterState(STATE_DONE))
        return STIOERROR_CANCELLED;
    mpDecompressionBuffer->Signal();
    if (muiTargetCount == 0)
        mpTargetBuffer->Signal();
    return STIOERROR_NONE;
}

// A cache write goes to the file's cache file, and confirms its chunk once
// written.
STIOErrors_e STIOTask::ExecuteWrite()
{
    if (mpTargetBuffer == nullptr || !EnterState(STATE_DOING_IO))
        return STIOERROR_CANCELLED;
    if (meType == TYPE_CACHE_WRITE && mpFile->IsCacheFile()) {
        const uint32_t cached = static_cast<STCachedFile*>(mpFile)->WriteToCacheFile(mpTargetBuffer);
        if (cached != STIOERROR_NONE)
            return static_cast<STIOErrors_e>(cached);
        if (!EnterState(STATE_DONE))
            return STIOERROR_CANCELLED;
        mpTargetBuffer->Signal();
        return STIOERROR_NONE;
    }
    const uint32_t written = mpFile->WriteInternal(mpTargetBuffer);
    if (written != STIOERROR_NONE)
        return static_cast<STIOErrors_e>(written);
    if (!EnterState(STATE_DONE))
        return STIOERROR_CANCELLED;
    mpTargetBuffer->Signal();
    return STIOERROR_NONE;
}

// The dirty cache files' chunk maps go into the cache index, and the index
// to storage.
STIOErrors_e STIOTask::ExecuteCacheFlush()
{
    if (!EnterState(STATE_DOING_IO))
        return STIOERROR_CANCELLED;
    gpStreamMgrPtr->WriteDirtyCachedFiles();
    gpStreamMgrPtr->WriteCacheDataToHD();
    return EnterState(STATE_DONE) ? STIOERROR_NONE : STIOERROR_CANCELLED;
}
