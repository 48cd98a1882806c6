/*
 * Works out an aligned window of the streams file, opens an engine stream on it through the file
 * cache and closes that stream on destruction. Handles share one object through the reference
 * count; Release drops a count and notes the frame but destroys nothing itself. GetCachedFile
 * reaches the cache entry through the stream.
 */
#include "Engine/Audio2/ADCachedFileStream.h"

#include <cstdio>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Streaming/STCachedFile.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgrBC.h"

BUPool<ADCachedFileStream, 16> ADCachedFileStream::sPool;

namespace {

constexpr uint32_t kCachedStreamOpenFlags = STStreamMgrBC::kOpenRead | STStreamMgrBC::kOpenCached |
                                            STStreamMgrBC::kOpenStreamedCached | STStreamMgrBC::kOpenUncompressed;
constexpr uint32_t kCachedStreamBuffers = 2;
constexpr size_t kCacheNameSize = 32;

uint64_t RoundUp(uint64_t value, uint64_t align)
{
    return (value + align - 1) / align * align;
}

} // namespace

ADCachedFileStream::ADCachedFileStream(uint32_t fileID, uint64_t offset, uint32_t size, uint64_t streamsSize)
    : muiFileId(fileID)
{
    mWindowStart = offset / kWindowAlign * kWindowAlign;
    // Measured from the aligned start, so the end is rounded out too: offset 0x30000 and size
    // 0x20000 start at 0x20000, leave 0x30000 to cover and give a window of 0x40000.
    uint64_t window = RoundUp(offset + size - mWindowStart, kWindowAlign);
    // A window that starts at or past the end becomes 0, since the unsigned subtraction would
    // wrap.
    if (streamsSize != ADAudioBankMgr::kNoStreamSize && mWindowStart + window > streamsSize)
        window = streamsSize > mWindowStart ? streamsSize - mWindowStart : 0;
    muiWindowSize = static_cast<uint32_t>(window);
    muiPrefetchPosition = mWindowStart;
    char name[kCacheNameSize];
    std::snprintf(name, sizeof name, "%c:\\%08x.stm", kCacheDrive, fileID);
    mpStream = new (std::nothrow) STIOStream(STIOStream::PRIORITY_40, kCachedStreamBuffers);
    if (mpStream != nullptr)
        mpStream->OpenStream(name, kCachedStreamOpenFlags, false, 0, kCachePriority, ADAudioBankMgr::kStreamsPath,
                             mWindowStart, muiWindowSize);
}

ADCachedFileStream::~ADCachedFileStream()
{
    muiFileId = kNoFileId;
    if (mpStream == nullptr)
        return;
    mpStream->Close();
    delete mpStream;
    mpStream = nullptr;
}

void ADCachedFileStream::Release(uint32_t frame)
{
    // The frame is stored before the count drops, so a thread that sees the count reach 0 finds a
    // release frame already written.
    muiReleaseFrame.store(frame);
    const int32_t previous = miRefCount.fetch_sub(1);
    BU_ASSERT(previous > 0, "a cached file stream released more often than taken");
}

STCachedFile* ADCachedFileStream::GetCachedFile() const
{
    if (mpStream == nullptr || mpStream->GetFile() == nullptr || !mpStream->GetFile()->IsCacheFile())
        return nullptr;
    return static_cast<STCachedFile*>(mpStream->GetFile());
}
