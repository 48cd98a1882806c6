/*
 * Turns game paths into platform paths and hands out one reference-counted file object per path,
 * so that several users can share it. A request translates the path, finds or creates the file in
 * a linked list, stamps it and ends background caching of it; the matching release drops the
 * reference and, at 0, normally unlinks and deletes the file. With caching enabled, files may be
 * cache files instead, whose chunk maps are kept in a fixed array of index records. Locks nest in
 * the order background streams, files, index.
 */
#include "Engine/Streaming/STStreamMgrBC.h"

#include <cctype>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/Streaming/STCachedFile.h"
#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamedCachedFile.h"

namespace {

// Gives 0 to 25 for a letter of either case, so 'c' and 'C' both give 2, and -1 for anything else;
// callers must test for -1 before indexing.
int DriveIndex(char letter)
{
    // toupper needs a value in the unsigned char range, and a plain char may be negative.
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

} // namespace

STStreamMgrBC::STStreamMgrBC() = default;

// Files still referenced are left alone; their users outlive the manager.
STStreamMgrBC::~STStreamMgrBC()
{
    STFile* file;
    {
        // The list is detached under the lock and walked without it; a release during the walk
        // finds its file unlisted and leaves it alone.
        BUScopedLock lock(mFileCS);
        file = mpFiles;
        mpFiles = nullptr;
    }
    while (file != nullptr) {
        STFile* next = file->GetNext();
        if (file->GetRefCount() == 0)
            delete file;
        file = next;
    }
    for (char*& path : mpszDrivePaths) {
        delete[] path;
        path = nullptr;
    }
    for (uint32_t i = 0; i < muiOfflineCount; ++i)
        delete mpOfflineStreams[i];
    muiOfflineCount = 0;
    // Unused slots hold a null map, which delete[] accepts, so the whole array can be freed
    // without looking at the count.
    for (STCacheRecord& record : maCacheIndex)
        FreeRecord(record);
}

void STStreamMgrBC::MapDeviceDrive(char letter, const char* path)
{
    BUFileStream::SetPath(letter, path);
    const int index = DriveIndex(letter);
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    // A rejected path leaves the letter's earlier folder in place.
    if (index < 0 || length == 0 || length > kMaxDrivePath)
        return;
    const bool addSlash = path[length - 1] != '/';
    // Two extra characters leave room for an added '/' and the terminator: "/data" has length 5
    // and gets 7 characters, with '/' at index 5 and the terminator at 6.
    char* copy = new (std::nothrow) char[length + 2];
    if (copy == nullptr)
        return;
    std::memcpy(copy, path, length);
    copy[length] = '/';
    // When the path already ends in '/', the terminator overwrites the one just written, so
    // "/data/" keeps its 6 characters.
    copy[length + (addSlash ? 1 : 0)] = '\0';
    delete[] mpszDrivePaths[index];
    mpszDrivePaths[index] = copy;
}

// The pointer belongs to the manager and lasts until the letter is mapped again. The table is read
// without a lock, so drives have to be mapped before other threads open files.
const char* STStreamMgrBC::GetDrivePath(char letter) const
{
    const int index = DriveIndex(letter);
    return index >= 0 ? mpszDrivePaths[index] : nullptr;
}

// With D mapped to "/data/", "D:\Snd\a.pak" is split into the folder "/data/" and the rest
// "Snd\a.pak", then joined as "/data/Snd/a.pak". An unmapped letter keeps its prefix, since folder
// stays empty and rest stays the whole input.
bool STStreamMgrBC::TranslatePath(char* out, const char* in) const
{
    out[0] = '\0';
    const char* folder = "";
    const char* rest = in;
    if (in[0] != '\0' && in[1] == ':') {
        const char* mapped = GetDrivePath(in[0]);
        if (mapped != nullptr) {
            folder = mapped;
            rest = in + 2;
            if (*rest == '\\' || *rest == '/')
                ++rest;
        }
    }
    const size_t folderLength = std::strlen(folder);
    const size_t restLength = std::strlen(rest);
    // The 1 is for the terminator, so the longest result has 259 characters. Testing before the
    // first copy leaves out as the empty string on failure.
    if (folderLength + restLength + 1 > kMaxPath)
        return false;
    std::memcpy(out, folder, folderLength);
    std::memcpy(out + folderLength, rest, restLength + 1);
    for (char* c = out; *c != '\0'; ++c) {
        if (*c == '\\')
            *c = '/';
    }
    return true;
}

// Called under the file lock.
STFile* STStreamMgrBC::FindFile(const char* translated) const
{
    // No reference is added here, so the result is good only while the caller keeps the lock or
    // until it adds one.
    for (STFile* file = mpFiles; file != nullptr; file = file->GetNext()) {
        if (file->IsSameFile(translated))
            return file;
    }
    return nullptr;
}

// Called under the file lock: the cached range registered under the cache path.
STFile* STStreamMgrBC::FindStreamedCachedFile(const char* translatedCache) const
{
    for (STFile* file = mpFiles; file != nullptr; file = file->GetNext()) {
        // The type test must come first: the cast is valid for cache files alone.
        if (file->IsCacheFile() && static_cast<STCachedFile*>(file)->IsSameCache(translatedCache))
            return file;
    }
    return nullptr;
}

// Called under the file lock. Compares pointers only: an unlisted file may
// be gone.
bool STStreamMgrBC::IsListed(const STFile* file) const
{
    for (const STFile* listed = mpFiles; listed != nullptr; listed = listed->GetNext()) {
        if (listed == file)
            return true;
    }
    return false;
}

// Called under the file lock: false when the file is no longer listed.
bool STStreamMgrBC::UnlinkFile(STFile* file)
{
    // The list is singly linked, so previous trails the walk by one file. It is still null when
    // the file is the head, and then mpFiles itself moves on.
    STFile* previous = nullptr;
    for (STFile* listed = mpFiles; listed != nullptr; listed = listed->GetNext()) {
        if (listed != file) {
            previous = listed;
            continue;
        }
        if (previous != nullptr)
            previous->SetNext(file->GetNext());
        else
            mpFiles = file->GetNext();
        file->SetNext(nullptr);
        return true;
    }
    return false;
}

// With caching off the cached bits have no effect and a plain file results; kOpenStreamedCached
// counts only together with kOpenCached. The caller lists the file and sets its reference count.
STFile* STStreamMgrBC::CreateFile(const char* translated, uint32_t workerIndex, uint32_t openFlags,
                                  uint32_t cachePriority, const char* cachePath, uint64_t cacheFileOffset,
                                  uint64_t cachedFileSize)
{
    const bool cached = (openFlags & kOpenCached) != 0 && IsCachingEnabled();
    if (cached && (openFlags & kOpenStreamedCached) != 0)
        return new STStreamedCachedFile(cachePath, translated, 0, cachePriority, cacheFileOffset, cachedFileSize);
    if (cached)
        return new STCachedFile(translated, workerIndex, cachePriority);
    return new STFile(translated, workerIndex);
}

// The shared file of the request with one more reference, created and
// listed when there is none; null when none can be had. A cached range is
// found by its cache path, anything else by its path.
STFile* STStreamMgrBC::FindOrCreateFile(const char* translated, uint32_t workerIndex, uint32_t openFlags,
                                        uint32_t cachePriority, const char* cachePath, uint64_t cacheFileOffset,
                                        uint64_t cachedFileSize)
{
    // CreateFile and RequestFileAccess test the same condition. The three must agree, or a cached
    // range would be searched under one path and created under another.
    const bool streamed =
        IsCachingEnabled() && (openFlags & (kOpenCached | kOpenStreamedCached)) == (kOpenCached | kOpenStreamedCached);
    // Search, creation and listing happen under one lock, so two threads asking for the same new
    // path cannot both create it.
    BUScopedLock lock(mFileCS);
    STFile* found = streamed ? FindStreamedCachedFile(cachePath) : FindFile(translated);
    // A cache file kept by UnregisterFileAccess has given up its block memory, so going from 0 to
    // 1 reference has to allocate it again.
    if (found != nullptr) {
        // A file whose last reference is being dropped is taken back.
        if (found->AddRef() == 1 && !found->HasBlockMemory())
            found->AllocDynamicMemory();
        return found;
    }
    STFile* file =
        CreateFile(translated, workerIndex, openFlags, cachePriority, cachePath, cacheFileOffset, cachedFileSize);
    // A file that got no block memory is dropped before it is listed, so no other request can find
    // it.
    if (file != nullptr && !file->HasBlockMemory()) {
        delete file;
        return nullptr;
    }
    if (file != nullptr) {
        file->SetNext(mpFiles);
        mpFiles = file;
        file->SetRefCount(1);
    }
    return file;
}

// A file asked for in earnest stops being cached in the background.
void STStreamMgrBC::StopOfflineCaching(const STFile* file)
{
    // The stream leaves the array under the lock but is closed and deleted after it, so the lock
    // is not held for the length of a close.
    STIOStream* stopped = nullptr;
    {
        BUScopedLock lock(mOfflineCS);
        for (uint32_t i = muiOfflineCount; i-- > 0;) {
            BU_ASSERT(mpOfflineStreams[i] != nullptr, "offline streams packed below their count");
            if (mpOfflineStreams[i]->GetFile() != file)
                continue;
            stopped = mpOfflineStreams[i];
            // Closes the gap and keeps the order: with 3 streams and i at 1, slot 2 moves to 1,
            // the count drops to 2 and slot 2 becomes null.
            for (uint32_t j = i; j + 1 < muiOfflineCount; ++j)
                mpOfflineStreams[j] = mpOfflineStreams[j + 1];
            mpOfflineStreams[--muiOfflineCount] = nullptr;
            break;
        }
    }
    if (stopped == nullptr)
        return;
    stopped->Close();
    delete stopped;
}

// A cached range has its cache path (the name it is registered under) and
// its source path; a path that does not fit fails the request.
STFile* STStreamMgrBC::RequestFileAccess(const char* path, uint32_t openFlags, uint32_t workerIndex,
                                         uint32_t cachePriority, const char* cachePath, uint64_t cacheFileOffset,
                                         uint64_t cachedFileSize)
{
    char translated[kMaxPath];
    char translatedCache[kMaxPath] = {};
    if (path == nullptr || !TranslatePath(translated, path))
        return nullptr;
    const bool streamed =
        IsCachingEnabled() && (openFlags & (kOpenCached | kOpenStreamedCached)) == (kOpenCached | kOpenStreamedCached);
    if (streamed && (cachePath == nullptr || !TranslatePath(translatedCache, cachePath)))
        return nullptr;
    // The stream opens its name; a cached range reads its source and is
    // registered under the name.
    const char* source = streamed ? translatedCache : translated;
    // The roles cross here: the translated cachePath becomes the file to read, and the translated
    // path the key under which the range is found again.
    const char* key = streamed ? translated : nullptr;
    STFile* file =
        FindOrCreateFile(source, workerIndex, openFlags, cachePriority, key, cacheFileOffset, cachedFileSize);
    if (file == nullptr)
        return nullptr;
    file->SetAccessStamp(muiAccessCounter.fetch_add(1));
    // Comes after the reference has been taken, so the file stays alive while the background
    // stream is closed.
    StopOfflineCaching(file);
    return file;
}

// Reaching 0 does not destroy the file by itself. The count is looked at again under the file
// lock, where FindOrCreateFile adds its references.
void STStreamMgrBC::UnregisterFileAccess(STFile* file)
{
    if (file == nullptr || file->ReleaseRef() > 0)
        return;
    // Another thread may have taken the file back, or dropped it again and
    // destroyed it, since the count reached 0: only a listed file that is
    // still unreferenced is destroyed, by whoever finds it so.
    bool destroy = false;
    bool keep = false;
    {
        BUScopedLock lock(mFileCS);
        // IsListed has to come first, since asking a deleted file for its count would read freed
        // memory.
        if (!IsListed(file) || file->GetRefCount() != 0)
            return;
        // A cache file with chunks to write back stays listed without its
        // block memory until the index has taken them.
        keep = file->IsCacheFile() && static_cast<STCachedFile*>(file)->IsCachingEnabled() &&
               static_cast<STCachedFile*>(file)->IsChunkDirty();
        if (keep)
            file->FreeDynamicMemory();
        else
            destroy = UnlinkFile(file);
    }
    // Once unlinked, the file can no longer be found by a request, so the delete can run outside
    // the lock.
    if (destroy)
        delete file;
}

// A request is dropped, not queued, when the slots are taken, the path does not fit or the file is
// already listed.
void STStreamMgrBC::CacheFileOffline(const char* path)
{
    if (!IsCachingEnabled() || path == nullptr)
        return;
    // Held to the end, so that the slot checked here is still free when the stream is stored. The
    // file lock is taken inside this one; the opposite order could deadlock.
    BUScopedLock offline(mOfflineCS);
    if (muiOfflineCount >= kOfflineCacheSlots)
        return;
    char translated[kMaxPath];
    if (!TranslatePath(translated, path))
        return;
    {
        BUScopedLock files(mFileCS);
        if (FindFile(translated) != nullptr)
            return;
    }
    STIOStream* stream = new (std::nothrow) STIOStream(STIOStream::PRIORITY_BACKGROUND, 1);
    if (stream == nullptr)
        return;
    if (!stream->OpenStream(path, kOfflineCacheOpenFlags, false, 0, kDefaultCachePriority, nullptr, 0, 0)) {
        delete stream;
        return;
    }
    mpOfflineStreams[muiOfflineCount++] = stream;
}

// Called under the index lock.
STStreamMgrBC::STCacheRecord* STStreamMgrBC::FindRecord(const char* cachePath)
{
    for (uint32_t i = 0; i < muiCacheIndexCount; ++i) {
        STCacheRecord& record = maCacheIndex[i];
        if (record.used && std::strcmp(record.path, cachePath) == 0)
            return &record;
    }
    return nullptr;
}

// Called under the index lock: the first free slot, else one more at the
// end; null when the index is full.
STStreamMgrBC::STCacheRecord* STStreamMgrBC::NewRecord()
{
    // The slot comes back with used still false, and StoreCachedMap sets it once the record is
    // filled in. If that gives up earlier, this loop finds the slot free again.
    for (uint32_t i = 0; i < muiCacheIndexCount; ++i) {
        if (!maCacheIndex[i].used)
            return &maCacheIndex[i];
    }
    if (muiCacheIndexCount >= kCacheIndexCapacity)
        return nullptr;
    return &maCacheIndex[muiCacheIndexCount++];
}

bool STStreamMgrBC::HasFreeRecord() const
{
    if (muiCacheIndexCount < kCacheIndexCapacity)
        return true;
    for (const STCacheRecord& record : maCacheIndex) {
        if (!record.used)
            return true;
    }
    return false;
}

// The reset leaves a null map and used false, so the slot can be reused and freeing it twice does
// no harm.
void STStreamMgrBC::FreeRecord(STCacheRecord& record)
{
    delete[] record.chunkMap;
    record = STCacheRecord{};
}

// A match on path and size says that the cache file is known, not which of its chunks are present;
// the chunk map tells that.
bool STStreamMgrBC::IsAlreadyInCache(STCachedFile* file)
{
    char cachePath[kMaxPath];
    if (!file->GetCachePath(cachePath))
        return false;
    BUScopedLock index(mCacheIndexCS);
    const STCacheRecord* record = FindRecord(cachePath);
    return record != nullptr && record->size == file->GetCachedFileSize();
}

bool STStreamMgrBC::GetCacheRecord(const char* cachePath, uint32_t& size, uint32_t& priority, uint32_t* map,
                                   uint32_t mapWords)
{
    BUScopedLock index(mCacheIndexCS);
    const STCacheRecord* record = FindRecord(cachePath);
    if (record == nullptr)
        return false;
    size = record->size;
    priority = record->priority;
    // Rounds up to whole chunks, in 64 bits because adding kChunkSize - 1 to a size near the
    // 32-bit limit would wrap.
    const uint32_t words = STCachedFile::MapWords(
        static_cast<uint32_t>((uint64_t{record->size} + STCachedFile::kChunkSize - 1) / STCachedFile::kChunkSize));
    // Copies the shorter of the two lengths; words of the caller's map beyond it keep their old
    // values.
    if (map != nullptr && record->chunkMap != nullptr)
        std::memcpy(map, record->chunkMap, (words < mapWords ? words : mapWords) * sizeof(uint32_t));
    return true;
}

void STStreamMgrBC::ReadMissingChunkFromCache(STCachedFile* file)
{
    char cachePath[kMaxPath];
    if (!file->GetCachePath(cachePath))
        return;
    BUScopedLock index(mCacheIndexCS);
    STCacheRecord* record = FindRecord(cachePath);
    if (record == nullptr)
        return;
    const uint32_t chunks = file->GetChunkCount();
    const uint32_t recordChunks =
        static_cast<uint32_t>((uint64_t{record->size} + STCachedFile::kChunkSize - 1) / STCachedFile::kChunkSize);
    // A map made for another chunk count no longer fits and is replaced by a zeroed one. This has
    // to come before the date check, whose memset relies on the map having the file's length.
    if (recordChunks != chunks || record->chunkMap == nullptr) {
        uint32_t* map = new (std::nothrow) uint32_t[STCachedFile::MapWords(chunks)]();
        if (map == nullptr)
            return;
        delete[] record->chunkMap;
        record->chunkMap = map;
        record->size = static_cast<uint32_t>(file->GetCachedFileSize());
        mbCacheIndexDirty.store(true);
    }
    // A different date discards the recorded chunks, as they belong to another state of the file.
    if (record->lastWriteDate != file->GetLastWriteDate()) {
        record->lastWriteDate = file->GetLastWriteDate();
        std::memset(record->chunkMap, 0, STCachedFile::MapWords(chunks) * sizeof(uint32_t));
        mbCacheIndexDirty.store(true);
    }
    if (record->priority != file->GetCachePriority()) {
        record->priority = file->GetCachePriority();
        mbCacheIndexDirty.store(true);
    }
    // Handed over with the index lock still held, since StoreCachedMap may replace and free this
    // map.
    file->UpdateMissingChunk(chunks, record->chunkMap);
}

// Called under the file lock.
void STStreamMgrBC::StoreCachedMap(STCachedFile* file)
{
    char cachePath[kMaxPath];
    if (!file->GetCachePath(cachePath))
        return;
    const uint32_t words = STCachedFile::MapWords(file->GetChunkCount());
    BUScopedLock index(mCacheIndexCS);
    STCacheRecord* record = FindRecord(cachePath);
    const bool created = record == nullptr;
    if (created)
        record = NewRecord();
    // A full index keeps the file dirty, for a later try.
    if (record == nullptr)
        return;
    uint32_t* map = record->chunkMap;
    const uint32_t recordChunks =
        static_cast<uint32_t>((uint64_t{record->size} + STCachedFile::kChunkSize - 1) / STCachedFile::kChunkSize);
    if (created || map == nullptr || recordChunks != file->GetChunkCount()) {
        // Allocated before the old map is freed, so a failure leaves an existing record as it was.
        map = new (std::nothrow) uint32_t[words == 0 ? 1 : words]();
        if (map == nullptr) {
            if (created)
                FreeRecord(*record);
            return;
        }
        delete[] record->chunkMap;
    }
    // Date and priority are filled in for a new record alone; an existing one gets them from
    // ReadMissingChunkFromCache.
    if (created) {
        std::memcpy(record->path, cachePath, kMaxPath);
        record->lastWriteDate = file->GetLastWriteDate();
        record->priority = file->GetCachePriority();
        record->used = true;
    }
    // Map and size change together, because later calls work out the length of the map from the
    // size.
    record->chunkMap = map;
    record->size = static_cast<uint32_t>(file->GetCachedFileSize());
    file->TakeCachedMap(map);
    mbCacheIndexDirty.store(true);
}

void STStreamMgrBC::WriteDirtyCachedFiles()
{
    // Held for the whole walk, so that UnregisterFileAccess cannot unlink and delete a file in the
    // middle of it.
    BUScopedLock files(mFileCS);
    for (STFile* file = mpFiles; file != nullptr; file = file->GetNext()) {
        if (!file->IsCacheFile())
            continue;
        auto* cached = static_cast<STCachedFile*>(file);
        if (!cached->IsChunkDirty())
            continue;
        // Flushing comes before the map is stored, so that the index does not get ahead of the
        // cache file's contents.
        if (cached->GetCacheFile() != nullptr)
            cached->GetCacheFile()->Flush();
        StoreCachedMap(cached);
    }
}

// The index would be stored as "Z:\CachedPakFilename.cache"; the platform
// has no writable storage for it, so it stays dirty.
void STStreamMgrBC::WriteCacheDataToHD() {}

void STStreamMgrBC::MemCopy(void* dst, const void* src, uint32_t size)
{
    // memcpy needs valid pointers even for 0 bytes; the test lets callers pass null with a size of
    // 0.
    if (size != 0)
        std::memcpy(dst, src, size);
}
