/*
 * Serves pool requests from the C heap while keeping atomic counts of them. Malloc, Malign and
 * CreatePool pass through Grant, which numbers each request and can refuse one; the frees go
 * through Release. Pool ids only need to be distinct, since allocation and freeing ignore them.
 */
#include "SoundEngine/source/SoundEngine/SeAudiolib/SeMemoryMgrStandIn.h"

#include <atomic>
#include <cstdlib>

#include "BaseUtils/Debug/BUAssert.h"

namespace {

// Alignment of every block, as the real manager gives at least.
constexpr uint32_t kMinAlign = 16;
// Pool ids carry a sequence number above their low half.
constexpr int kPoolSequenceShift = 16;
constexpr int64_t kNoFailure = -1;

std::atomic<int32_t> sLiveBlocks{0};
std::atomic<int32_t> sLivePools{0};
std::atomic<uint32_t> sLastPoolSize{0};
std::atomic<uint32_t> sRequests{0};
std::atomic<int64_t> sFailRequest{kNoFailure};
std::atomic<int32_t> sPoolSequence{0};

// Counts the request; false when it is the one to fail.
bool Grant()
{
    // Numbers start at 0, as fetch_add returns the value before the increment: after Reset,
    // FailRequest(0) refuses the next request. The comparison is in 64 bits so that -1 matches no
    // request.
    const uint32_t request = sRequests.fetch_add(1);
    return static_cast<int64_t>(request) != sFailRequest.load();
}

void* Allocate(uint32_t size, uint32_t align)
{
    if (!Grant())
        return nullptr;
    const uint32_t alignment = align > kMinAlign ? align : kMinAlign;
    // aligned_alloc wants a size that is a multiple of the alignment: 20 bytes at 16 become 32. A
    // zero size takes one alignment unit, so null still means failure.
    const size_t rounded = (static_cast<size_t>(size) + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
    if (memory)
        ++sLiveBlocks;
    return memory;
}

void Release(void* memory)
{
    if (!memory)
        return;
    BU_ASSERT(sLiveBlocks.load() > 0, "freed more blocks than allocated");
    --sLiveBlocks;
    std::free(memory);
}

} // namespace

namespace SE::MemoryMgr {

SeMemPoolId CreatePool(void*, uint32_t memSize, uint32_t, uint32_t attributes, uint32_t)
{
    // Stored before Grant, so a refused pool still reports its size.
    sLastPoolSize = memSize;
    if (!Grant())
        return SE_INVALID_POOL_ID;
    ++sLivePools;
    const int32_t sequence = ++sPoolSequence;
    // The first pool's sequence of 1 puts 0x10000 in its id; the low half holds only the device
    // attribute.
    return (sequence << kPoolSequenceShift) | static_cast<int32_t>(attributes & SeMallocDevice);
}

SERESULT DestroyPool(SeMemPoolId poolId)
{
    // A refused CreatePool was never counted, so its invalid id must not lower the count.
    if (poolId != SE_INVALID_POOL_ID) {
        BU_ASSERT(sLivePools.load() > 0, "pool destroyed twice");
        --sLivePools;
    }
    return SE_Success;
}

void* Malloc(SeMemPoolId, uint32_t size)
{
    return Allocate(size, kMinAlign);
}

void* Malign(SeMemPoolId, uint32_t size, uint32_t align)
{
    return Allocate(size, align);
}

SERESULT Free(SeMemPoolId, void* memory)
{
    Release(memory);
    return SE_Success;
}

SERESULT Falign(SeMemPoolId, void* memory)
{
    Release(memory);
    return SE_Success;
}

} // namespace SE::MemoryMgr

namespace SeMemoryMgrStandIn {

int32_t LiveBlocks() { return sLiveBlocks; }
int32_t LivePools() { return sLivePools; }
uint32_t LastPoolSize() { return sLastPoolSize; }
uint32_t Requests() { return sRequests; }
void FailRequest(int64_t request) { sFailRequest = request; }

void Reset()
{
    // The live block and pool counts stay, because blocks and pools still held will be given back
    // later.
    sLastPoolSize = 0;
    sRequests = 0;
    sFailRequest = kNoFailure;
}

} // namespace SeMemoryMgrStandIn
