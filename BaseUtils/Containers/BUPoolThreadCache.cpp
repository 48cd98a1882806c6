#include "BaseUtils/Containers/BUPoolThreadCache.h"

#include <cstdlib>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

// The pools that have caches and the thread indices in use. Its lock is
// taken before any pool's lock.
class BUPoolCacheRegistry {
public:
    static BUPoolCacheRegistry& Get()
    {
        // Never destroyed: threads may end, and pools go, after static
        // destruction has begun.
        alignas(BUPoolCacheRegistry) static unsigned char storage[sizeof(BUPoolCacheRegistry)];
        static BUPoolCacheRegistry* registry = new (storage) BUPoolCacheRegistry;
        return *registry;
    }

    // kCacheThreads when every index is taken.
    unsigned TakeIndex()
    {
        BUScopedLock lock(mLock);
        for (unsigned index = 0; index < BUPoolCacheHost::kCacheThreads; ++index) {
            if (!mIndexInUse[index]) {
                mIndexInUse[index] = true;
                return index;
            }
        }
        return BUPoolCacheHost::kCacheThreads;
    }

    // The ending thread's caches go back to their pages before its index
    // is given to another thread.
    void EndThread(unsigned index)
    {
        // Whatever the rest of the thread's ending releases takes the pools' locks.
        BUPoolCacheHost::ThreadIndexSlot() = static_cast<uint8_t>(BUPoolCacheHost::kCacheThreads);
        BUScopedLock lock(mLock);
        for (BUPoolCacheHost* host = mHosts; host != nullptr; host = host->mNextHost) {
            if (host->mCaches[index] != nullptr)
                host->mFlush(host, index);
        }
        mIndexInUse[index] = false;
    }

    void Register(BUPoolCacheHost* host, BUPoolCacheHost::FlushFn flush)
    {
        BUScopedLock lock(mLock);
        if (host->mbRegistered)
            return;
        host->mFlush = flush;
        host->mPrevHost = nullptr;
        host->mNextHost = mHosts;
        if (mHosts != nullptr)
            mHosts->mPrevHost = host;
        mHosts = host;
        host->mbRegistered = true;
    }

    // Leaves the list and frees the caches, under the registry's lock so
    // that no ending thread flushes them meanwhile.
    void Detach(BUPoolCacheHost* host)
    {
        BUScopedLock lock(mLock);
        if (!host->mbRegistered)
            return;
        if (host->mPrevHost != nullptr)
            host->mPrevHost->mNextHost = host->mNextHost;
        else
            mHosts = host->mNextHost;
        if (host->mNextHost != nullptr)
            host->mNextHost->mPrevHost = host->mPrevHost;
        host->mbRegistered = false;
        for (BUPoolSlotCache*& cache : host->mCaches) {
            if (cache != nullptr) {
                cache->~BUPoolSlotCache();
                std::free(cache);
                cache = nullptr;
            }
        }
    }

private:
    BUCriticalSection mLock; // guards mHosts, every host's links and mIndexInUse
    BUPoolCacheHost* mHosts = nullptr;
    bool mIndexInUse[BUPoolCacheHost::kCacheThreads] = {};
};

namespace {

// Gives the thread's caches back when the thread ends.
struct ThreadEnd {
    unsigned index = BUPoolCacheHost::kCacheThreads;
    ~ThreadEnd()
    {
        if (index < BUPoolCacheHost::kCacheThreads)
            BUPoolCacheRegistry::Get().EndThread(index);
    }
};

thread_local ThreadEnd tThreadEnd;

} // namespace

unsigned BUPoolCacheHost::AssignThreadIndex()
{
    // Calls made while the thread ends, after its caches went back, and
    // calls beyond the last index take the pool's lock.
    uint8_t& stored = ThreadIndexSlot();
    stored = static_cast<uint8_t>(kCacheThreads);
    const unsigned index = BUPoolCacheRegistry::Get().TakeIndex();
    if (index < kCacheThreads) {
        tThreadEnd.index = index;
        stored = static_cast<uint8_t>(index);
    }
    return index;
}

BUPoolSlotCache* BUPoolCacheHost::CreateCache(unsigned threadIndex, BUCriticalSection& poolLock, uint32_t epoch,
                                              FlushFn flush)
{
    BUPoolCacheRegistry::Get().Register(this, flush);
    // The C library's memory: the caches are the pools' bookkeeping, not
    // engine data, and must not show in the heaps' figures.
    void* memory = std::malloc(sizeof(BUPoolSlotCache));
    if (memory == nullptr)
        return nullptr;
    auto* cache = new (memory) BUPoolSlotCache;
    BUScopedLock lock(poolLock);
    BU_ASSERT(threadIndex < kCacheThreads && mCaches[threadIndex] == nullptr, "a thread's cache made twice");
    cache->epoch = epoch;
    mCaches[threadIndex] = cache;
    return cache;
}

void BUPoolCacheHost::DetachCaches()
{
    BUPoolCacheRegistry::Get().Detach(this);
}
