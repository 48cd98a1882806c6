// A cached range of a larger source file: the bytes [cache-file offset,
// cache-file offset + cached size) of the source live from position 0 of
// their own cache file. Reads keep the source's offsets; the file ends
// where the range ends.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Streaming/STCachedFile.h"

class STStreamedCachedFile : public STCachedFile {
    BU_DECLARE_POOL(STStreamedCachedFile, 16)

public:
    // Both paths are translated ones that fit kMaxPath.
    STStreamedCachedFile(const char* cachePath, const char* path, uint32_t workerIndex, uint32_t cachePriority,
                         uint64_t cacheFileOffset, uint64_t cachedSize);

    uint64_t GetCachedFileSize() const override { return mCachedSize; }
    bool GetCachePath(char* out) const override;
    uint64_t GetCacheFileOffset() const override { return mCacheFileOffset; }
    uint64_t GetDataEnd() const override;
    bool IsSameCache(const char* cachePath) const override;

private:
    uint64_t mCacheFileOffset;
    uint64_t mCachedSize;
    char mszCachePath[kMaxPath];
};
