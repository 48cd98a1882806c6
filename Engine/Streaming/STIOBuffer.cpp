#include "Engine/Streaming/STIOBuffer.h"

#include <cstdlib>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUSpinWait.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Memory/MMNode.h"
#include "nn/os.h"

namespace {

constexpr uintptr_t kApplicationMemoryEnd = 0x80000000u;
// Polls of the flag before sleeping: about 45 us of processor pauses, one
// block's read from memory and then some. A sleeping reader pays a wake-up
// (10-15 us on a virtual machine) on every block of a sequential read.
constexpr int kPollsBeforeSleep = 2048;
// Polls between yields: about 6 us.
constexpr int kPollsPerYield = 256;
// Bytes of a read from memory that the polls before sleeping cover.
constexpr uint32_t kBytesPerPollBudget = 0x20000;
// A reader waiting for a request of up to 1 MiB (about 360 us of polls)
// stays awake: asleep, it would cost the worker a wake-up call and itself a
// wake-up on every such request. Longer waits sleep after that long.
constexpr uint32_t kMaxPollBudgets = 8;

int PollsFor(uint32_t awaitedBytes)
{
    uint32_t budgets = (awaitedBytes + kBytesPerPollBudget - 1) / kBytesPerPollBudget;
    if (budgets == 0)
        budgets = 1;
    if (budgets > kMaxPollBudgets)
        budgets = kMaxPollBudgets;
    return kPollsBeforeSleep * static_cast<int>(budgets);
}

} // namespace

void* STIOBuffer::AllocBlock(uint32_t size, uint32_t alignment, MemoryHeaps_e heap)
{
    if (size == 0)
        return nullptr;
    if (gpMemoryMgr != nullptr)
        return gpMemoryMgr->Alloc(size, alignment, heap, 0);
    const size_t align = alignment < sizeof(void*) ? sizeof(void*) : alignment;
    const size_t rounded = (size_t{size} + align - 1) / align * align;
    return std::aligned_alloc(align, rounded);
}

void STIOBuffer::FreeBlock(void* block)
{
    if (block == nullptr)
        return;
    if (gpMemoryMgr != nullptr && gpMemoryMgr->Owns(block)) {
        MMHeap<MMNode>::Free(block);
        return;
    }
    // A block of a memory manager that is gone went with its heap.
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    if (address >= nn::os::kHeapAddress && address < kApplicationMemoryEnd)
        return;
    std::free(block);
}

// Writers (the worker, and the owner cancelling a read) may meet: each takes
// the count odd for its stores.
uint32_t STIOBuffer::BeginBlockChange()
{
    uint32_t version = muiBlockVersion.load(std::memory_order_relaxed);
    for (;;) {
        if ((version & 1) != 0) {
            BUCpuRelax();
            version = muiBlockVersion.load(std::memory_order_relaxed);
            continue;
        }
        if (muiBlockVersion.compare_exchange_weak(version, version + 1, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
            break;
    }
    // The odd count is seen before any of the stores that follow.
    std::atomic_thread_fence(std::memory_order_release);
    return version;
}

void STIOBuffer::EndBlockChange(uint32_t version)
{
    muiBlockVersion.store(version + 2, std::memory_order_release);
}

void STIOBuffer::SetBlock(uint64_t offset, uint32_t validSize)
{
    const uint32_t version = BeginBlockChange();
    mOffset.store(offset, std::memory_order_relaxed);
    muiValidSize.store(validSize, std::memory_order_relaxed);
    EndBlockChange(version);
}

void STIOBuffer::SetOffset(uint64_t offset)
{
    const uint32_t version = BeginBlockChange();
    mOffset.store(offset, std::memory_order_relaxed);
    EndBlockChange(version);
}

void STIOBuffer::SetValidSize(uint32_t size)
{
    const uint32_t version = BeginBlockChange();
    muiValidSize.store(size, std::memory_order_relaxed);
    EndBlockChange(version);
}

STIOBuffer::Block STIOBuffer::GetBlock() const
{
    for (;;) {
        const uint32_t version = muiBlockVersion.load(std::memory_order_acquire);
        if ((version & 1) != 0) {
            BUCpuRelax();
            continue;
        }
        const Block block{mOffset.load(std::memory_order_relaxed), muiValidSize.load(std::memory_order_relaxed)};
        // The pair is read before the count is looked at again.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (muiBlockVersion.load(std::memory_order_relaxed) == version)
            return block;
    }
}

STIOBuffer::STIOBuffer(uint32_t capacity) : muiCapacity(capacity)
{
    mReadyEvent.Signal();
}

STIOBuffer::~STIOBuffer()
{
    FreeBlock(mpMemory);
    FreeBlock(mpDeferredBlock);
}

void STIOBuffer::Release()
{
    const int32_t previous = miRefCount.fetch_sub(1);
    BU_ASSERT(previous > 0, "buffer released more often than taken");
    if (previous == 1)
        delete this;
}

bool STIOBuffer::AllocMemory()
{
    if (mpMemory == nullptr)
        mpMemory = static_cast<unsigned char*>(AllocBlock(muiCapacity, kMemoryAlignment, MEMHEAP_MAIN));
    return mpMemory != nullptr;
}

void STIOBuffer::FreeMemory()
{
    FreeBlock(mpMemory);
    mpMemory = nullptr;
    SetBlock(kNoBlock, 0);
}

unsigned char* STIOBuffer::SwapMemory(unsigned char* memory)
{
    unsigned char* previous = mpMemory;
    mpMemory = memory;
    return previous;
}

// Polls the flag for a moment, then sleeps on the event. The polls mostly
// pause the processor (a yield at every poll made streaming slower), and a
// read that takes longer than the polls is waited for asleep.
void STIOBuffer::Wait(uint32_t awaitedBytes)
{
    if (BUPauseUntil([this] { return IsReady(); }, PollsFor(awaitedBytes), kPollsPerYield))
        return;
    miSleepers.fetch_add(1, std::memory_order_seq_cst);
    while (!mbReady.load(std::memory_order_seq_cst)) {
        mReadyEvent.Wait();
        if (IsReady())
            break;
        // A late event of an earlier read. The flag is looked at again after
        // the clear: a signal that came in between is passed on to any other
        // waiter.
        mReadyEvent.Clear();
        if (IsReady()) {
            mReadyEvent.Signal();
            break;
        }
    }
    miSleepers.fetch_sub(1, std::memory_order_seq_cst);
}

void STIOBuffer::SetDeferredBlock(void* block)
{
    FreeBlock(mpDeferredBlock);
    mpDeferredBlock = block;
}
