// A shared file mirrored chunk by chunk into a writable cache file. Every
// block read from the source is also written to the cache file (a cache
// write task); once written, the chunk is confirmed and later reads of it
// are served from the cache file. Two maps of one bit per 128 KiB chunk
// keep what is confirmed (written) and what is requested (written or being
// written); the stream manager's cache index keeps the confirmed map
// between uses of the file.
//
// Only made when the stream manager's caching is switched on.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOStream.h"

class STCachedFile : public STFile {
    BU_DECLARE_POOL(STCachedFile, 16)

public:
    static constexpr uint32_t kChunkSize = 0x20000;
    static constexpr uint32_t kBitsPerWord = 32;
    static constexpr uint8_t kCachingModeRead = 1;
    // The cache file: read and write, no header step; may be missing, since
    // this platform cannot create it.
    static constexpr uint32_t kCacheOpenFlags = 0x23 | 0x100;
    static constexpr uint32_t kCacheStreamPriority = 100;
    static constexpr char kCacheDrive = 'Z';

    STCachedFile(const char* path, uint32_t workerIndex, uint32_t cachePriority);
    ~STCachedFile() override;

    // Opens the source, then sizes both chunk maps for the cached size.
    uint32_t Open(uint32_t openFlags) override;
    // The header steps first set up the cache: when the index knows the
    // file or space can be made for it, the cache file is opened and the
    // maps taken from the index; otherwise caching is off for this file.
    uint32_t ReadFileHeader() override;
    void InitUncompressedFile() override;
    // A block read from the source is also stored in the cache file.
    uint32_t ReadInternal(STIOBuffer*& buffer, uint64_t offset, uint64_t baseOffset) override;
    bool IsCacheFile() const override { return true; }
    // The cache path must end as the path does (a cached range of a file is
    // not the file), then the paths must be equal.
    bool IsSameFile(const char* path) const override;

    virtual uint64_t GetCachedFileSize() const { return mSize; }
    // Writes the cache file's path (kMaxPath bytes); false when the file's
    // path has no separator or the result does not fit.
    virtual bool GetCachePath(char* out) const;
    virtual uint64_t GetCacheFileOffset() const { return 0; }
    // The chunk of the file offset is written or being written.
    virtual bool IsChunkOffsetCached(uint64_t offset);
    // A cached range registered under the cache path.
    virtual bool IsSameCache(const char*) const { return false; }

    // The chunk of the file offset is written and confirmed, and reads of
    // it may be served from the cache file.
    bool IsChunkCached(uint64_t offset);
    // A cache write of the chunk at the cache-file offset has ended.
    void ConfirmChunkOffsetCached(uint64_t cacheOffset);
    bool IsChunkDirty() const { return mbDirty; }
    // Takes the map of count chunks as both maps.
    void UpdateMissingChunk(uint32_t count, const uint32_t* map);
    // Copies the confirmed map (chunk count words) and clears the dirty mark.
    void TakeCachedMap(uint32_t* out);
    // Stores the block just read from the source in the cache file, unless
    // it is empty, caching is off or its chunk is already requested. delta
    // is subtracted from the block's file offset to place it in the cache file.
    void ProcessCachingRead(STIOBuffer*& buffer, long long delta);
    // Writes the buffer's bytes into the cache file and confirms their
    // chunk; the write's error otherwise.
    uint32_t WriteToCacheFile(STIOBuffer* buffer);

    bool IsCachingEnabled() const { return mbCachingEnabled.load(std::memory_order_acquire) != 0; }
    void DisableCaching() { mbCachingEnabled.store(0, std::memory_order_release); }
    bool IsComplete();
    uint32_t GetChunkCount() const { return muiChunkCount; }
    uint32_t GetCachePriority() const { return muiCachePriority; }
    STFile* GetCacheFile() const { return mpCacheFile.load(std::memory_order_acquire); }
    void SetCachingMode(uint8_t mode) { mucCachingMode = mode; }
    uint64_t GetNextWriteOffset() const { return mNextWriteOffset; }

    static uint32_t MapWords(uint32_t chunks) { return (chunks + kBitsPerWord - 1) / kBitsPerWord; }

protected:
    // The chunk of a cache-file offset, or false when it lies outside.
    bool ChunkOfCacheOffset(uint64_t cacheOffset, uint32_t& chunk) const;
    bool IsRequested(uint32_t chunk) const;

private:
    bool SetUpCache();
    void SizeMaps();
    void FreeMaps();
    void MarkRequested(uint32_t chunk);
    void QueueCacheWrite(const STIOBuffer* block, uint64_t cacheOffset);

    STIOStream mCacheStream{STIOStream::PRIORITY_40, 2};
    // Set by the worker as the file opens, read by whoever queues a read
    // (to route a cached chunk to the cache file's worker).
    std::atomic<STFile*> mpCacheFile{nullptr};
    std::atomic<uint8_t> mbCachingEnabled{1};
    uint32_t muiCachePriority;
    uint32_t* mpCachedMap = nullptr;
    uint32_t* mpRequestedMap = nullptr;
    uint32_t muiChunkCount = 0;
    bool mbDirty = false;
    bool mbComplete = false;
    uint32_t muiLeadingCount = 0;
    uint64_t mNextWriteOffset = 0;
    // Guards both maps, the counts and the marks.
    mutable BUCriticalSection mChunkCS;
    uint8_t mucCachingMode = kCachingModeRead;
};
