// Portable part of the stream manager: the drive map, the open-file list
// that keeps one shared file per translated path, the workers and the state
// flag word.
//
// A file-cache layer mirrors files asked for with the cached open flag into
// writable cache files, chunk by chunk, and keeps a cache index of what each
// cache file holds. It is switched off unless SetCachingEnabled is called
// (the game never does): files are then always plain shared files.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Streaming/STWorkerThread.h"

class STCachedFile;
class STFile;
class STIOStream;

class STStreamMgrBC {
public:
    // Open flags, passed by the streams down to the file and its open task.
    static constexpr uint32_t kOpenRead = 0x01;
    static constexpr uint32_t kOpenWrite = 0x02;
    static constexpr uint32_t kOpenCached = 0x08;
    static constexpr uint32_t kOpenReadAhead = 0x10;
    static constexpr uint32_t kOpenNoHeader = 0x20;
    static constexpr uint32_t kOpenStreamedCached = 0x40;
    static constexpr uint32_t kOpenUncompressed = 0x80;
    static constexpr uint32_t kOpenMayBeMissing = 0x100;
    // Removed before the flags reach the platform open.
    static constexpr uint32_t kOpenStreamingBits =
        kOpenCached | kOpenReadAhead | kOpenNoHeader | kOpenStreamedCached | kOpenUncompressed;

    // State flags: the main package's load has finished (main-package
    // loader); the streamed-audio header has been parsed, and its parsing
    // thread has finished (audio layer).
    static constexpr uint32_t kStateMainPackageLoaded = 0x1;
    static constexpr uint32_t kStateStreamsParsed = 0x4;
    static constexpr uint32_t kStateStreamsThreadDone = 0x10;

    static constexpr uint32_t kDriveCount = 26;
    // Longest drive folder, without the '/' that ends it.
    static constexpr uint32_t kMaxDrivePath = 199;
    static constexpr uint32_t kMaxPath = 260;
    static constexpr uint32_t kWorkerCount = 1;
    // Records the cache index holds at most.
    static constexpr uint32_t kCacheIndexCapacity = 64;
    static constexpr uint32_t kDefaultCachePriority = 100;
    static constexpr uint32_t kOfflineCacheSlots = 8;
    static constexpr uint32_t kOfflineCacheOpenFlags = kOpenRead | kOpenCached;

    // What the cache index knows of one cache file.
    struct STCacheRecord {
        char path[kMaxPath];
        uint32_t size;
        uint32_t* chunkMap;
        const void* lastWriteDate;
        uint32_t priority;
        bool used;
    };

    STStreamMgrBC();
    ~STStreamMgrBC();
    STStreamMgrBC(const STStreamMgrBC&) = delete;
    STStreamMgrBC& operator=(const STStreamMgrBC&) = delete;

    // Maps a drive letter to a folder, in the byte streams' table first so
    // that both tables agree; a '/' is added when missing. Letters outside
    // A to Z and paths of 0 or more than 199 characters change only the
    // byte streams' table (which takes short paths only).
    void MapDeviceDrive(char letter, const char* path);
    // Writes the translated path to out (kMaxPath bytes): a mapped "X:"
    // prefix, and one '\' or '/' after it, becomes the drive's folder; every
    // '\' becomes '/'. False, with out empty, when the result does not fit.
    bool TranslatePath(char* out, const char* in) const;
    // The drive's folder, or null when unmapped.
    const char* GetDrivePath(char letter) const;

    // The shared file of the path with one more reference, created on the
    // first request. Null when the path does not fit once translated or no
    // file object can be had: the open then fails. The cache parameters
    // serve the file-cache layer only.
    STFile* RequestFileAccess(const char* path, uint32_t openFlags, uint32_t workerIndex, uint32_t cachePriority,
                              const char* cachePath, uint64_t cacheFileOffset, uint64_t cachedFileSize);
    // Drops one reference; the last one closes and destroys the file.
    void UnregisterFileAccess(STFile* file);
    // Background caching of a whole file (at most 8 at a time); nothing
    // while caching is off.
    void CacheFileOffline(const char* path);

    void SetCachingEnabled(bool enabled) { mbCachingEnabled.store(enabled ? 1 : 0); }
    bool IsCachingEnabled() const { return mbCachingEnabled.load() != 0; }
    // The index has a record of the file's cache path at its cached size.
    bool IsAlreadyInCache(STCachedFile* file);
    // Brings the file's index record in line with the file (chunk count,
    // date, priority) and gives the file the record's chunk map.
    void ReadMissingChunkFromCache(STCachedFile* file);
    // Stores the confirmed chunk map of every dirty cache file in the index.
    void WriteDirtyCachedFiles();
    // The index is not persisted: it stays dirty.
    void WriteCacheDataToHD();
    bool IsCacheIndexDirty() const { return mbCacheIndexDirty.load(); }
    uint32_t GetOfflineCacheCount() const { return muiOfflineCount; }
    // A copy of the index record of the cache path; false when there is none.
    bool GetCacheRecord(const char* cachePath, uint32_t& size, uint32_t& priority, uint32_t* map, uint32_t mapWords);

    // Every copy of streamed data goes through here.
    static void MemCopy(void* dst, const void* src, uint32_t size);

    void SetStateFlags(uint32_t bits) { muiStateFlags.fetch_or(bits); }
    uint32_t GetStateFlags() const { return muiStateFlags.load(); }

protected:
    STFile* FindFile(const char* translated) const;
    STFile* FindStreamedCachedFile(const char* translatedCache) const;
    // Makes the file object of a request, listed with one reference.
    STFile* CreateFile(const char* translated, uint32_t workerIndex, uint32_t openFlags, uint32_t cachePriority,
                       const char* cachePath, uint64_t cacheFileOffset, uint64_t cachedFileSize);
    void StopOfflineCaching(const STFile* file);
    // Under the index lock.
    STCacheRecord* FindRecord(const char* cachePath);
    STCacheRecord* NewRecord();
    bool HasFreeRecord() const;
    void FreeRecord(STCacheRecord& record);
    void StoreCachedMap(STCachedFile* file);
    bool IsListed(const STFile* file) const;
    bool UnlinkFile(STFile* file);
    STFile* FindOrCreateFile(const char* translated, uint32_t workerIndex, uint32_t openFlags, uint32_t cachePriority,
                             const char* cachePath, uint64_t cacheFileOffset, uint64_t cachedFileSize);

    // Guards the open-file list and the taking back of a file at 0 references.
    BUCriticalSection mFileCS;
    STFile* mpFiles = nullptr;
    std::atomic<uint32_t> muiAccessCounter{1};
    char* mpszDrivePaths[kDriveCount] = {};
    std::atomic<uint32_t> muiStateFlags{0};
    STWorkerThread mWorkers[kWorkerCount];

    // Gates every cache path; no part of the game sets it.
    std::atomic<uint8_t> mbCachingEnabled{0};
    // Guards the offline-cache queue, oldest first.
    BUCriticalSection mOfflineCS;
    STIOStream* mpOfflineStreams[kOfflineCacheSlots] = {};
    uint32_t muiOfflineCount = 0;
    // Guards the cache index; taken inside the file lock.
    BUCriticalSection mCacheIndexCS;
    STCacheRecord maCacheIndex[kCacheIndexCapacity] = {};
    uint32_t muiCacheIndexCount = 0;
    std::atomic<bool> mbCacheIndexDirty{false};
};
