/*
 * Serves a byte range of a source file from its own cache file, keeping the translated cache path
 * and the range's bounds beside the base class's state.
 */
#include "Engine/Streaming/STStreamedCachedFile.h"

#include <cstring>

BUPool<STStreamedCachedFile, 16> STStreamedCachedFile::sPool;

STStreamedCachedFile::STStreamedCachedFile(const char* cachePath, const char* path, uint32_t workerIndex,
                                           uint32_t cachePriority, uint64_t cacheFileOffset, uint64_t cachedSize)
    : STCachedFile(path, workerIndex, cachePriority), mCacheFileOffset(cacheFileOffset), mCachedSize(cachedSize)
{
    // strncpy adds no terminator when the path fills the count, so the last byte is set by hand.
    std::strncpy(mszCachePath, cachePath, kMaxPath - 1);
    mszCachePath[kMaxPath - 1] = '\0';
}

bool STStreamedCachedFile::GetCachePath(char* out) const
{
    std::memcpy(out, mszCachePath, kMaxPath);
    return mszCachePath[0] != '\0';
}

bool STStreamedCachedFile::IsSameCache(const char* cachePath) const
{
    return std::strcmp(mszCachePath, cachePath) == 0;
}

// The range, as far as the source reaches.
uint64_t STStreamedCachedFile::GetDataEnd() const
{
    // With offset 0x1000, cached size 0x800 and mSize 0x1400, the end is 0x1400, not 0x1800.
    const uint64_t end = mCacheFileOffset + mCachedSize;
    return end < mSize ? end : mSize;
}
