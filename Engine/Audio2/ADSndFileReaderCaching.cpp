// The file reader's cached file streams: found or made when a streamed file
// opens while the engine stream manager keeps a file cache, read through by
// the file's tasks, prefetched by the streaming thread while no streamed
// read is pending, and destroyed by the completion step a frame after their
// last release.
#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADCachedFileStream.h"
#include "Engine/Audio2/ADSndFileHandle.h"
#include "Engine/Audio2/ADSndFileReader.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Streaming/STCachedFile.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgr.h"
#include "nn/os.h"

namespace {

constexpr double kNanoSecondsPerSecond = 1e9;

// Ids with the same remainder share one chain through mpNext: with 8 buckets, ids 3 and 11 would
// both hang from bucket 3.
unsigned CachedBucket(uint32_t fileID)
{
    return fileID % ADSndFileReader::kCachedStreamBuckets;
}

} // namespace

double ADSndFileReader::NowSeconds()
{
    return static_cast<double>(nn::os::Tick::GetSystemCurrent().ToTimeSpan().GetNanoSeconds()) / kNanoSecondsPerSecond;
}

void ADSndFileReader::StampActivity()
{
    mdActivityTime.store(NowSeconds());
}

uint32_t ADSndFileReader::CurrentFrame() const
{
    // Without an engine manager the count of completion steps stands in for the frame, so release
    // stamps still age.
    return gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : muiCompletionSteps.load();
}

// Takes no reference. The lock covers only the walk, so the result stays valid only while someone
// holds a reference, as a handle with kFlagCachedStream does.
ADCachedFileStream* ADSndFileReader::FindCachedStream(uint32_t fileID)
{
    BUScopedLock cached(mCachedLock);
    for (ADCachedFileStream* stream = mapCached[CachedBucket(fileID)]; stream != nullptr; stream = stream->mpNext) {
        if (stream->muiFileId == fileID)
            return stream;
    }
    return nullptr;
}

unsigned ADSndFileReader::GetCachedStreamCount()
{
    BUScopedLock cached(mCachedLock);
    return muiCachedCount;
}

// The window covers the whole record: its headers, extra header, gap and data.
ADCachedFileStream* ADSndFileReader::AcquireCachedStream(const ADStreamFileOffset& record)
{
    const uint64_t streamsSize = gpAudioBankMgrPtr->GetStreamsDatSize();
    // Search, insertion and AddRef share one hold of the lock; otherwise two opens of a file could
    // each add a stream, or the completion step could free one just found without references.
    BUScopedLock cached(mCachedLock);
    ADCachedFileStream*& head = mapCached[CachedBucket(record.muiFileId)];
    ADCachedFileStream* stream = head;
    while (stream != nullptr && stream->muiFileId != record.muiFileId)
        stream = stream->mpNext;
    if (stream == nullptr) {
        const uint32_t size = record.muiDataSize + record.muiExtraHeaderSize + record.muiGapSize;
        stream = new ADCachedFileStream(record.muiFileId, record.muiRecordOffset, size, streamsSize);
        if (stream == nullptr)
            return nullptr;
        stream->mpNext = head;
        head = stream;
        ++muiCachedCount;
    }
    stream->AddRef();
    return stream;
}

void ADSndFileReader::ReleaseCachedStream(ADSndStreamingFileHandle& handle)
{
    // fetch_and returns the flags as they were, so only the call that clears the bit goes on, and
    // the handle's reference is dropped once.
    if ((handle.muiFlags.fetch_and(~ADSndFileHandle::kFlagCachedStream) & ADSndFileHandle::kFlagCachedStream) == 0)
        return;
    ADCachedFileStream* stream = FindCachedStream(handle.mRecord.muiFileId);
    BU_ASSERT(stream != nullptr, "a handle holds its cached file stream");
    if (stream != nullptr)
        stream->Release(CurrentFrame());
}

// With all, every unreferenced stream goes, whenever it was released.
void ADSndFileReader::DestroyReleasedCachedStreams(bool all)
{
    const uint32_t frame = CurrentFrame();
    BUScopedLock cached(mCachedLock);
    for (ADCachedFileStream*& head : mapCached) {
        // link is the pointer that leads to the stream, either the bucket head or a predecessor's
        // mpNext, so unlinking is the same write for both.
        for (ADCachedFileStream** link = &head; *link != nullptr;) {
            ADCachedFileStream* stream = *link;
            // A stream released in frame 120 survives a step run in frame 120 and goes in a later
            // frame's step, unless it was acquired again meanwhile.
            if (stream->GetRefCount() != 0 || (!all && stream->muiReleaseFrame.load() == frame)) {
                link = &stream->mpNext;
                continue;
            }
            *link = stream->mpNext;
            BU_ASSERT(muiCachedCount > 0, "the cached-stream table counts its streams");
            --muiCachedCount;
            delete stream;
        }
    }
}

void ADSndFileReader::StopPrefetching()
{
    if (mpPrefetching == nullptr)
        return;
    mpPrefetching->Release(CurrentFrame());
    mpPrefetching = nullptr;
}

bool ADSndFileReader::ContinuesPrefetching(ADCachedFileStream& cached)
{
    STCachedFile* file = cached.GetCachedFile();
    if (file == nullptr || file->IsComplete())
        return false;
    const uint64_t position = cached.muiPrefetchPosition;
    const uint64_t lastRead = cached.muiLastReadPosition.load();
    // The first test keeps the unsigned difference from wrapping: at position 100 with the last
    // read at 300, 100 - 300 would look like a huge lead and stop a prefetch that lags behind.
    if (position > lastRead && position - lastRead >= kPrefetchAhead)
        return false;
    return position < cached.GetWindowEnd();
}

STIOStream* ADSndFileReader::GetNextCachedFileStreamToProcess()
{
    BUScopedLock lock(mCachedLock);
    for (ADCachedFileStream* head : mapCached) {
        for (ADCachedFileStream* cached = head; cached != nullptr; cached = cached->mpNext) {
            STCachedFile* file = cached->GetCachedFile();
            if (cached->GetRefCount() == 0 || file == nullptr || file->IsComplete())
                continue;
            const uint64_t position = cached->muiPrefetchPosition;
            const uint64_t lastRead = cached->muiLastReadPosition.load();
            if (position > lastRead && position - lastRead >= kPrefetchStartAhead)
                continue;
            if (position >= cached->GetWindowEnd() || !cached->mpStream->IsOperationCompleted())
                continue;
            // Referenced under the lock, so the completion step cannot destroy the stream while
            // mpPrefetching names it; StopPrefetching gives the reference back.
            cached->AddRef();
            mpPrefetching = cached;
            StampActivity();
            return cached->mpStream;
        }
    }
    return nullptr;
}

// Skips the blocks the cache already holds and has the next one read into
// the cache only.
bool ADSndFileReader::PrefetchStep(ADCachedFileStream& cached)
{
    const uint64_t end = cached.GetWindowEnd();
    uint64_t position = cached.muiPrefetchPosition;
    // Rounds down to a block start, except at the window's end: with blocks of 100 and an end of
    // 250, a finished 250 would fall back to 200.
    if (position != end)
        position = position / kPrefetchBlock * kPrefetchBlock;
    STCachedFile* file = cached.GetCachedFile();
    while (position < end && file != nullptr && file->IsChunkOffsetCached(position))
        position += kPrefetchBlock;
    cached.muiPrefetchPosition = position;
    if (position >= end || file == nullptr) {
        StopPrefetching();
        return true;
    }
    const uint64_t left = end - position;
    // The stored position stays at this block; a later pass steps over it once the cache holds it.
    // The last block is cut to the window: 50 bytes for position 200 and end 250.
    cached.mpStream->StartCache(position, left < kPrefetchBlock ? left : kPrefetchBlock);
    return true;
}

// True asks ProcessStreaming for another pass, false lets it wait on its wake event. The busy and
// quiet waits return true because they are polled with short sleeps.
bool ADSndFileReader::ProcessCaching()
{
    if (mpPrefetching != nullptr) {
        if (ContinuesPrefetching(*mpPrefetching)) {
            if (!mpPrefetching->mpStream->IsOperationCompleted()) {
                SleepMs(kPrefetchWaitMs);
                return true;
            }
            return PrefetchStep(*mpPrefetching);
        }
        StopPrefetching();
    }
    // Without cached streams there is nothing to prefetch or wait for.
    if (GetCachedStreamCount() == 0 || gpStreamMgrPtr == nullptr)
        return false;
    if (!gpStreamMgrPtr->IsIdle()) {
        SleepMs(kPrefetchBusyMs);
        // Restarts the quiet period, which thus counts from the last time the manager was seen
        // busy.
        StampActivity();
        return true;
    }
    if (NowSeconds() - mdActivityTime.load() < kPrefetchQuietSeconds) {
        SleepMs(kPrefetchBusyMs);
        return true;
    }
    if (GetNextCachedFileStreamToProcess() == nullptr)
        return false;
    return PrefetchStep(*mpPrefetching);
}
