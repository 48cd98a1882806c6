// A streamed file's window of "L:/Streams2.dat" kept in the engine stream
// manager's file cache while the sound engine has the file open: one per
// file id, shared by the file's open handles and by the streaming thread's
// prefetcher. Its engine stream reads the window through the cache, so that
// reads of the window are served from the cache once prefetched.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

class STCachedFile;
class STIOStream;

struct ADCachedFileStream {
    BU_DECLARE_POOL(ADCachedFileStream, 16)

public:
    static constexpr uint32_t kWindowAlign = 0x20000;
    static constexpr uint32_t kNoFileId = 0xFFFFFFFFu;
    static constexpr char kCacheDrive = 'Z';
    static constexpr uint32_t kCachePriority = 100;

    // The window covers [offset, offset + size) rounded out to 128 KiB and
    // cut at the end of the streamed-audio file (streamsSize); its stream is
    // opened asynchronously.
    ADCachedFileStream(uint32_t fileID, uint64_t offset, uint32_t size, uint64_t streamsSize);
    ~ADCachedFileStream();
    ADCachedFileStream(const ADCachedFileStream&) = delete;
    ADCachedFileStream& operator=(const ADCachedFileStream&) = delete;

    void AddRef() { miRefCount.fetch_add(1); }
    void Release(uint32_t frame);
    int32_t GetRefCount() const { return miRefCount.load(); }

    // The cached range behind the stream, or null when caching could not
    // be had for it.
    STCachedFile* GetCachedFile() const;
    uint64_t GetWindowStart() const { return mWindowStart; }
    uint64_t GetWindowEnd() const { return mWindowStart + muiWindowSize; }

    uint32_t muiFileId;
    STIOStream* mpStream = nullptr;
    std::atomic<int32_t> miRefCount{0};
    std::atomic<uint32_t> muiReleaseFrame{0};
    std::atomic<uint64_t> muiLastReadPosition{0};
    uint64_t muiPrefetchPosition = 0;
    uint64_t mWindowStart = 0;
    uint32_t muiWindowSize = 0;
    ADCachedFileStream* mpNext = nullptr;
};
