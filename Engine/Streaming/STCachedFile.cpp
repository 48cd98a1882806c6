/*
 * Copies blocks of a source file into a cache file and tracks, with one bit per chunk, which of
 * them are there. Open sizes the maps, and the header step opens the cache stream and has the maps
 * filled from the index. A source read then marks its chunk requested and queues a write, and the
 * finished write sets the confirmed bit that lets later reads use the cache file. mChunkCS guards
 * the maps, while the cache file pointer and the caching switch are atomics read without it. A
 * failed setup switches caching off and leaves reads from the source working.
 */
#include "Engine/Streaming/STCachedFile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "Engine/Streaming/STIOTask.h"
#include "Engine/Streaming/STStreamMgr.h"

BUPool<STCachedFile, 16> STCachedFile::sPool;

STCachedFile::STCachedFile(const char* path, uint32_t workerIndex, uint32_t cachePriority)
    : STFile(path, workerIndex), muiCachePriority(cachePriority)
{}

STCachedFile::~STCachedFile()
{
    mCacheStream.Close();
    FreeMaps();
}

void STCachedFile::FreeMaps()
{
    delete[] mpCachedMap;
    delete[] mpRequestedMap;
    mpCachedMap = nullptr;
    mpRequestedMap = nullptr;
}

uint32_t STCachedFile::Open(uint32_t openFlags)
{
    // The source opens first because the maps are sized from GetCachedFileSize, which is mSize
    // unless a derived class overrides it.
    const uint32_t result = STFile::Open(openFlags);
    if (result != STIOERROR_NONE)
        return result;
    SizeMaps();
    return result;
}

// Maps that cannot be had leave the file uncached.
void STCachedFile::SizeMaps()
{
    BUScopedLock lock(mChunkCS);
    const uint64_t size = GetCachedFileSize();
    // Rounds up: 300000 bytes give 3 chunks of 131072, which fit in one map word, and an empty
    // file has 0 chunks.
    muiChunkCount = static_cast<uint32_t>((size + kChunkSize - 1) / kChunkSize);
    muiLeadingCount = 0;
    const uint32_t words = MapWords(muiChunkCount);
    // Maps from an earlier Open are kept, which relies on the cached size being unchanged. New
    // ones start zeroed, with no chunk requested.
    if (mpCachedMap == nullptr)
        mpCachedMap = new (std::nothrow) uint32_t[words]();
    if (mpRequestedMap == nullptr)
        mpRequestedMap = new (std::nothrow) uint32_t[words]();
    if (mpCachedMap == nullptr || mpRequestedMap == nullptr) {
        FreeMaps();
        // With a count of 0, ChunkOfCacheOffset rejects any offset, so the null maps are never
        // indexed.
        muiChunkCount = 0;
        DisableCaching();
    }
}

bool STCachedFile::GetCachePath(char* out) const
{
    out[0] = '\0';
    const char* slash = std::strrchr(mszPath, '/');
    const char* backslash = std::strrchr(mszPath, '\\');
    const char* separator = slash > backslash ? slash : backslash;
    if (separator == nullptr)
        return false;
    // Away from the start of the path, only the last separator and the name are kept:
    // "data/music/a.bin" becomes "Z:/a.bin".
    const int written = separator == mszPath ? std::snprintf(out, kMaxPath, "%c\\:%s", kCacheDrive, mszPath)
                                             : std::snprintf(out, kMaxPath, "%c:%s", kCacheDrive, separator);
    // snprintf returns the length it needed, so a value of kMaxPath or more means the path was
    // cut.
    if (written < 0 || static_cast<uint32_t>(written) >= kMaxPath) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool STCachedFile::IsSameFile(const char* path) const
{
    constexpr size_t kTail = 4;
    char cachePath[kMaxPath];
    // The result can be ignored: on failure the path is left empty, and an empty tail matches only
    // an empty path.
    GetCachePath(cachePath);
    const size_t cacheLength = std::strlen(cachePath);
    const size_t pathLength = std::strlen(path);
    const char* cacheTail = cacheLength > kTail ? cachePath + cacheLength - kTail : cachePath;
    const char* pathTail = pathLength > kTail ? path + pathLength - kTail : path;
    return std::strcmp(cacheTail, pathTail) == 0 && STFile::IsSameFile(path);
}

// The cache is usable when the index knows the file at its size, or room
// can be made for it. Runs on the worker: the cache file's open is only
// queued.
bool STCachedFile::SetUpCache()
{
    // The header step also sets the file up as uncompressed: once is enough.
    if (GetCacheFile() != nullptr)
        return true;
    // Nothing switches caching back on, so a file whose setup failed once is not tried again.
    if (!IsCachingEnabled())
        return false;
    STStreamMgr* mgr = gpStreamMgrPtr;
    char cachePath[kMaxPath];
    // Space is made only when the index does not already know the file.
    if (!GetCachePath(cachePath) || !(mgr->IsAlreadyInCache(this) || mgr->MakeSpaceForFile(this))) {
        DisableCaching();
        return false;
    }
    if (!mCacheStream.OpenStream(cachePath, kCacheOpenFlags, false, 0, kCacheStreamPriority, nullptr, 0, 0)) {
        DisableCaching();
        return false;
    }
    // The release store lets another thread that loads the pointer see the file object behind it.
    // The open may still be queued at this point, which is why users of the pointer also test
    // IsOpened.
    mpCacheFile.store(mCacheStream.GetFile(), std::memory_order_release);
    mgr->ReadMissingChunkFromCache(this);
    return true;
}

uint32_t STCachedFile::ReadFileHeader()
{
    const bool cached = SetUpCache();
    const uint32_t result = STFile::ReadFileHeader();
    // Passed on after the base step, so the cache file gets the block size and compression as they
    // stand once the header has been read.
    if (cached)
        GetCacheFile()->SetFileInitParams({GetCachedFileSize(), muiBlockSize, mbCompressed});
    return result;
}

void STCachedFile::InitUncompressedFile()
{
    STFile::InitUncompressedFile();
    if (SetUpCache())
        GetCacheFile()->SetFileInitParams({GetCachedFileSize(), muiBlockSize, mbCompressed});
}

uint32_t STCachedFile::ReadInternal(STIOBuffer*& buffer, uint64_t offset, uint64_t baseOffset)
{
    const uint32_t result = STFile::ReadInternal(buffer, offset, baseOffset);
    // Only a block that was read successfully is stored, and the returned result is the source
    // read's alone: trouble with caching does not fail the read.
    if (result == STIOERROR_NONE)
        ProcessCachingRead(buffer, static_cast<long long>(GetCacheFileOffset()));
    return result;
}

bool STCachedFile::ChunkOfCacheOffset(uint64_t cacheOffset, uint32_t& chunk) const
{
    // The index is compared in 64 bits before it is narrowed, so a huge offset cannot wrap round
    // to a valid chunk. Offset 300000 gives chunk 2.
    const uint64_t index = cacheOffset / kChunkSize;
    if (index >= muiChunkCount)
        return false;
    chunk = static_cast<uint32_t>(index);
    return true;
}

bool STCachedFile::IsRequested(uint32_t chunk) const
{
    BU_ASSERT(chunk < muiChunkCount, "a chunk of the file");
    // muiLeadingCount is the number of requested chunks from the start without a gap, so a file
    // read in order is answered without the map. The caller holds mChunkCS.
    if (mbComplete || chunk < muiLeadingCount)
        return true;
    // Chunk 37 is bit 5 of word 1.
    return (mpRequestedMap[chunk / kBitsPerWord] >> (chunk % kBitsPerWord) & 1u) != 0;
}

bool STCachedFile::IsChunkOffsetCached(uint64_t offset)
{
    const uint64_t base = GetCacheFileOffset();
    BUScopedLock lock(mChunkCS);
    uint32_t chunk = 0;
    // An offset below base is rejected before the subtraction, which would wrap in unsigned
    // arithmetic.
    if (muiChunkCount == 0 || offset < base || !ChunkOfCacheOffset(offset - base, chunk))
        return false;
    return IsRequested(chunk);
}

// Only a confirmed chunk is served from the cache file: one still being
// written would be read before its bytes are there.
bool STCachedFile::IsChunkCached(uint64_t offset)
{
    const STFile* cacheFile = GetCacheFile();
    if (!IsCachingEnabled() || offset == kUnknownSize || cacheFile == nullptr || !cacheFile->IsOpened())
        return false;
    const uint64_t base = GetCacheFileOffset();
    BUScopedLock lock(mChunkCS);
    uint32_t chunk = 0;
    if (offset < base || !ChunkOfCacheOffset(offset - base, chunk))
        return false;
    BU_ASSERT(mpCachedMap != nullptr, "a file with chunks has its cached map");
    return (mpCachedMap[chunk / kBitsPerWord] >> (chunk % kBitsPerWord) & 1u) != 0;
}

bool STCachedFile::IsComplete()
{
    BUScopedLock lock(mChunkCS);
    return mbComplete;
}

void STCachedFile::ConfirmChunkOffsetCached(uint64_t cacheOffset)
{
    BUScopedLock lock(mChunkCS);
    uint32_t chunk = 0;
    if (!ChunkOfCacheOffset(cacheOffset, chunk))
        return;
    BU_ASSERT(mpCachedMap != nullptr, "a file with chunks has its cached map");
    mpCachedMap[chunk / kBitsPerWord] |= 1u << (chunk % kBitsPerWord);
    // Marks the map as holding a change that TakeCachedMap has not copied out yet.
    mbDirty = true;
}

void STCachedFile::UpdateMissingChunk(uint32_t count, const uint32_t* map)
{
    BUScopedLock lock(mChunkCS);
    if (muiChunkCount == 0 || map == nullptr)
        return;
    // A map for more chunks than the file has is cut, and one for fewer leaves the remaining
    // chunks missing.
    const uint32_t chunks = count < muiChunkCount ? count : muiChunkCount;
    const uint32_t words = MapWords(muiChunkCount);
    BU_ASSERT(mpCachedMap != nullptr && mpRequestedMap != nullptr, "a file with chunks has both maps");
    std::memset(mpCachedMap, 0, words * sizeof(uint32_t));
    // With 37 chunks two words are copied, and the mask below keeps the low 5 bits of the second.
    std::memcpy(mpCachedMap, map, MapWords(chunks) * sizeof(uint32_t));
    // Bits past the last chunk of the copied words mean nothing.
    if (chunks % kBitsPerWord != 0)
        mpCachedMap[chunks / kBitsPerWord] &= (1u << (chunks % kBitsPerWord)) - 1u;
    // A confirmed chunk must also count as requested, or the next source read of it would queue
    // another write.
    std::memcpy(mpRequestedMap, mpCachedMap, words * sizeof(uint32_t));
    // Counted afresh from the new map: with chunks 0, 1 and 3 set it stops at 2.
    muiLeadingCount = 0;
    while (muiLeadingCount < muiChunkCount &&
           (mpCachedMap[muiLeadingCount / kBitsPerWord] >> (muiLeadingCount % kBitsPerWord) & 1u) != 0)
        ++muiLeadingCount;
    mbComplete = muiLeadingCount == muiChunkCount;
}

void STCachedFile::TakeCachedMap(uint32_t* out)
{
    // Copying and clearing under one lock keeps a chunk confirmed meanwhile from losing its dirty
    // mark. out needs room for MapWords(GetChunkCount()) words and is left unwritten when there is
    // no map.
    BUScopedLock lock(mChunkCS);
    if (mpCachedMap != nullptr)
        std::memcpy(out, mpCachedMap, MapWords(muiChunkCount) * sizeof(uint32_t));
    mbDirty = false;
}

// Called under the chunk lock.
void STCachedFile::MarkRequested(uint32_t chunk)
{
    BU_ASSERT(chunk < muiChunkCount && mpRequestedMap != nullptr, "a chunk of a file with its requested map");
    mpRequestedMap[chunk / kBitsPerWord] |= 1u << (chunk % kBitsPerWord);
    // Closing a gap can move the count over several chunks: with 0, 1 and 3 requested, marking 2
    // takes it from 2 to 4.
    while (muiLeadingCount < muiChunkCount &&
           (mpRequestedMap[muiLeadingCount / kBitsPerWord] >> (muiLeadingCount % kBitsPerWord) & 1u) != 0)
        ++muiLeadingCount;
    if (muiLeadingCount == muiChunkCount)
        mbComplete = true;
}

void STCachedFile::ProcessCachingRead(STIOBuffer*& buffer, long long delta)
{
    if (buffer == nullptr || buffer->GetValidSize() == 0 || !IsCachingEnabled() || GetCacheFile() == nullptr)
        return;
    const uint64_t offset = buffer->GetOffset();
    const uint64_t base = static_cast<uint64_t>(delta);
    if (offset < base)
        return;
    const uint64_t cacheOffset = offset - base;
    uint32_t chunk = 0;
    {
        // The test and the mark share one lock, so two reads of the same block cannot both queue a
        // write. The lock is dropped before the block is copied and queued.
        BUScopedLock lock(mChunkCS);
        // A block that does not start a chunk (a window not on a block
        // boundary) is not cached.
        if (cacheOffset % kChunkSize != 0 || !ChunkOfCacheOffset(cacheOffset, chunk) || IsRequested(chunk))
            return;
        MarkRequested(chunk);
    }
    QueueCacheWrite(buffer, cacheOffset);
}

// The write goes through a buffer of its own, so that the worker reading
// now never waits for a write queued behind it. The task holds this file
// until the write is confirmed.
void STCachedFile::QueueCacheWrite(const STIOBuffer* block, uint64_t cacheOffset)
{
    STIOBuffer* copy = new (std::nothrow) STIOBuffer(kChunkSize);
    if (copy == nullptr || !copy->AllocMemory()) {
        if (copy != nullptr)
            copy->Release();
        // The chunk stays requested but unconfirmed, so it goes on being read from the source.
        return;
    }
    // The valid size must not exceed kChunkSize, which is all the copy has room for.
    const uint32_t valid = block->GetValidSize();
    STStreamMgrBC::MemCopy(copy->GetMemory(), block->GetMemory(), valid);
    copy->SetBlock(cacheOffset, valid);
    copy->ClearEvent();
    STIOTask* task = new STIOTask(this, STIOStream::PRIORITY_40, STIOTask::TYPE_CACHE_WRITE, copy, cacheOffset);
    // Gives up the reference that came with creating the copy, so the code below uses valid and
    // not the buffer.
    copy->Release();
    if (task == nullptr)
        return;
    // The offset just past this block: a full chunk at 131072 gives 262144.
    mNextWriteOffset = cacheOffset + valid;
    gpStreamMgrPtr->RequestFileOperation(task);
}

uint32_t STCachedFile::WriteToCacheFile(STIOBuffer* buffer)
{
    STFile* cacheFile = GetCacheFile();
    if (cacheFile == nullptr || !cacheFile->IsOpened())
        return STIOERROR_CANCELLED;
    const uint32_t written = cacheFile->WriteInternal(buffer);
    // The bit is set only after a successful write, since IsChunkCached sends readers to the cache
    // file on its strength. The buffer's offset is already a cache-file offset, set in
    // QueueCacheWrite, so no base is subtracted.
    if (written == STIOERROR_NONE)
        ConfirmChunkOffsetCached(buffer->GetOffset());
    return written;
}
