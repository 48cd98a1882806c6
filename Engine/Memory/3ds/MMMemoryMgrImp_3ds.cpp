#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Memory/3ds/MMMemoryMgrImp.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Debug/BUPoison.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Multithread/BUThreadBC.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "Engine/Memory/MMDefragHeap.h"
#include "Engine/Memory/MMHeapThreadCache.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "host_device_memory.h"
#include "nn/os.h"

namespace {

constexpr uint32_t kDynamicHeapObjectSize = (sizeof(MMHeapSmall) + 15u) & ~15u;

// The manager whose device heaps the GPU checker asks about; set while one
// manages device memory.
std::atomic<MMMemoryMgrImp*> spDeviceMemoryOwner{nullptr};
// Its two device heaps, front first.
std::atomic<MMHeapDefault*> spDeviceHeaps[2] = {nullptr, nullptr};

// A heap's lock, reached as a derived class may reach it.
struct HeapLock : MMHeapDefault {
    static BUCriticalSection& Of(MMHeapBC& heap) { return heap.*&HeapLock::mCS; }
};

// The used block of the heap whose data holds address: nodes in address
// order from the first, held still by the heap's lock.
BU_NO_ASAN bool FindUsedBlock(MMHeapDefault& heap, uintptr_t address, uintptr_t& start, uint64_t& size)
{
    if (heap.GetFirstNode() == nullptr || !heap.Contains(reinterpret_cast<const void*>(address)))
        return false;
    BUScopedLock lock(HeapLock::Of(heap));
    const uintptr_t end = reinterpret_cast<uintptr_t>(heap.GetBase()) + heap.GetSize();
    for (MMNode* node = heap.GetFirstNode(); reinterpret_cast<uintptr_t>(node) < end;) {
        const uintptr_t data = reinterpret_cast<uintptr_t>(node->GetData());
        if (data > address)
            return false;
        if (node->IsUsed() && address < data + node->GetSize()) {
            start = data;
            size = node->GetSize();
            return true;
        }
        MMNode* next = node->GetNextNode();
        if (next <= node)
            return false;
        node = next;
    }
    return false;
}

bool FindDeviceBlock(uintptr_t address, uintptr_t& start, uint64_t& size)
{
    for (std::atomic<MMHeapDefault*>& slot : spDeviceHeaps) {
        MMHeapDefault* heap = slot.load();
        if (heap != nullptr && FindUsedBlock(*heap, address, start, size))
            return true;
    }
    return false;
}

} // namespace

MMMemoryMgrImp::MMMemoryMgrImp()
    : mHeap0(MEMHEAP_MAIN), mHeap1(MEMHEAP_SMALL, false), mHeap4(MEMHEAP_DEVICE_FRONT), mHeap3(MEMHEAP_NONE),
      mHeap2(MEMHEAP_DEVICE)
{}

MMMemoryMgrImp::~MMMemoryMgrImp()
{
    MMMemoryMgrImp* self = this;
    if (spDeviceMemoryOwner.compare_exchange_strong(self, nullptr)) {
        host::SetDeviceBlockLookup(nullptr);
        for (std::atomic<MMHeapDefault*>& slot : spDeviceHeaps)
            slot.store(nullptr);
    }
    // No thread may keep a block of heaps that go.
    MMHeapThreadCache::FlushAll();
    ReleaseDynamicHeaps();
    mSmallHeapTable.Clear();
    BUPoolAbandonPages();
}

void MMMemoryMgrImp::ReleaseDynamicHeaps()
{
    if (mpFirstSmallHeap == nullptr)
        return;
    while (MMHeapSmall* heap = mpFirstSmallHeap->GetNext()) {
        mpFirstSmallHeap->SetNext(heap->GetNext());
        mSmallHeapTable.Release(heap);
        delete heap;
    }
}

bool MMMemoryMgrImp::Init(void* start, unsigned length)
{
    mpRegionStart = static_cast<uint8_t*>(start);
    muiRegionLength = length;
    // Blocks a thread kept from a manager that was here before are gone.
    MMHeapThreadCache::ForgetWithin(start, length);
    muiTidyThreadId = nn::os::Thread::GetCurrentId();
    BUThreadBC::mpStaticStartFunc = MTThreadMgr::ThreadDataThreadStart;
    return true;
}

bool MMMemoryMgrImp::InitHeaps(unsigned char** bases, unsigned* sizes, unsigned* map)
{
    if (map[MEMHEAP_SMALL] != kNoRegion) {
        const unsigned r = map[MEMHEAP_SMALL];
        if (sizes[r] < kSmallHeapSize || !mHeap1.Init(bases[r], kSmallHeapSize))
            return false;
        bases[r] += kSmallHeapSize;
        sizes[r] -= kSmallHeapSize;
        mpHeaps[MEMHEAP_SMALL] = &mHeap1;
        mHeap1.SetCacheDomain(this);
        mpFirstSmallHeap = &mHeap1;
        mpCurrentSmallHeap.store(&mHeap1, std::memory_order_release);
        mHeap1.JoinTable(&mSmallHeapTable);
        map[MEMHEAP_SMALL] = kNoRegion;
    }
    if (map[MEMHEAP_DEVICE_FRONT] != kNoRegion) {
        const unsigned r = map[MEMHEAP_DEVICE_FRONT];
        if (sizes[r] < kDeviceFrontSize || !mHeap4.Init(bases[r], kDeviceFrontSize))
            return false;
        bases[r] += kDeviceFrontSize;
        sizes[r] -= kDeviceFrontSize;
        mpHeaps[MEMHEAP_DEVICE_FRONT] = &mHeap4;
    }
    if (map[MEMHEAP_DEVICE] != kNoRegion) {
        const unsigned r = map[MEMHEAP_DEVICE];
        if (!mHeap2.Init(bases[r], sizes[r]))
            return false;
        sizes[r] = 0;
        mpHeaps[MEMHEAP_DEVICE] = &mHeap2;
    }
    if (mpHeaps[MEMHEAP_DEVICE] != nullptr || mpHeaps[MEMHEAP_DEVICE_FRONT] != nullptr) {
        spDeviceMemoryOwner.store(this);
        spDeviceHeaps[0].store(mpHeaps[MEMHEAP_DEVICE_FRONT] != nullptr ? &mHeap4 : nullptr);
        spDeviceHeaps[1].store(mpHeaps[MEMHEAP_DEVICE] != nullptr ? &mHeap2 : nullptr);
        host::SetDeviceBlockLookup(&FindDeviceBlock);
    }
    if (map[MEMHEAP_MAIN] != kNoRegion) {
        const unsigned r = map[MEMHEAP_MAIN];
        if (!mHeap0.Init(bases[r], sizes[r]))
            return false;
        mpHeaps[MEMHEAP_MAIN] = &mHeap0;
    }
    return true;
}

MemoryHeaps_e MMMemoryMgrImp::ResolveHeap(MemoryHeaps_e heap)
{
    if (heap != MEMHEAP_CURRENT)
        return heap;
    // A thread without a record uses heap 0 and does not get one here.
    const MTThreadData* data = static_cast<const MTThreadData*>(BUThreadDataMgr::GetTlsValue());
    return data != nullptr ? data->GetCurrentHeap() : MEMHEAP_MAIN;
}

MMNode* MMMemoryMgrImp::AllocNode(unsigned size, unsigned align, MemoryHeaps_e heap, unsigned alignOffset)
{
    switch (ResolveHeap(heap)) {
    case MEMHEAP_MAIN:
        if (size > kSmallRequestLimit)
            return mpHeaps[MEMHEAP_MAIN] != nullptr ? mHeap0.Alloc(size, align, alignOffset) : nullptr;
        [[fallthrough]];
    case MEMHEAP_SMALL:
        if (MMNode* node = AllocKeptBlock(size, align, alignOffset))
            return node;
        if (MMNode* node = AllocFromSmallChain(size, align, alignOffset))
            return node;
        return mpHeaps[MEMHEAP_MAIN] != nullptr ? mHeap0.Alloc(size, align, alignOffset) : nullptr;
    case MEMHEAP_DEVICE:
        return mpHeaps[MEMHEAP_DEVICE] != nullptr ? mHeap2.Alloc(size, align, alignOffset) : nullptr;
    case MEMHEAP_DEVICE_FRONT:
        return mpHeaps[MEMHEAP_DEVICE_FRONT] != nullptr ? mHeap4.Alloc(size, align, alignOffset) : nullptr;
    default:
        // Heap 3 has no memory, heap 5 always fails.
        return nullptr;
    }
}

void* MMMemoryMgrImp::Alloc(unsigned size, unsigned align, MemoryHeaps_e heap, unsigned alignOffset)
{
    if (MMNode* node = AllocNode(size, align, heap, alignOffset))
        return node->GetData();
    for (MMHeapBC* entry : mpHeaps) {
        if (entry != nullptr)
            entry->Walk(true);
    }
    return nullptr;
}

void* MMMemoryMgrImp::TryAlloc(unsigned size, unsigned align, MemoryHeaps_e heap, unsigned alignOffset)
{
    MMNode* node = AllocNode(size, align, heap, alignOffset);
    return node != nullptr ? node->GetData() : nullptr;
}

bool MMMemoryMgrImp::IsTidyThread() const
{
    return nn::os::Thread::GetCurrentId() == muiTidyThreadId;
}

MMNode* MMMemoryMgrImp::AllocKeptBlock(unsigned size, unsigned align, unsigned alignOffset)
{
    if (mpFirstSmallHeap == nullptr)
        return nullptr;
    return MMHeapThreadCache::Take(this, size, align, alignOffset);
}

MMNode* MMMemoryMgrImp::AllocFromSmallChain(unsigned size, unsigned align, unsigned alignOffset)
{
    if (mpFirstSmallHeap == nullptr)
        return nullptr;
    // Only the tidy thread deletes dynamic heaps, so on that thread the
    // current heap stays alive without the chain lock: the heap's own lock
    // is all a request it can serve needs. A heap whose free blocks are all
    // too small is not locked for it.
    if (IsTidyThread()) {
        MMHeapSmall* current = GetCurrentSmallHeap();
        MMNode* node = current->MayServe(size) ? current->Alloc(size, align, alignOffset) : nullptr;
        if (node != nullptr)
            return node;
    }
    {
        BUScopedLock lock(mSmallHeapsCS);
        const bool keeps = MMHeapThreadCache::KeepsFor(this);
        MMNode* node = AllocFromSmallChainLocked(size, align, alignOffset, !keeps);
        if (node != nullptr || !keeps)
            return node;
    }
    // The blocks this thread keeps are free room of the chain: they go back
    // before the chain grows for want of room.
    MMHeapThreadCache::FlushOwn();
    BUScopedLock lock(mSmallHeapsCS);
    return AllocFromSmallChainLocked(size, align, alignOffset, true);
}

MMNode* MMMemoryMgrImp::AllocFromSmallChainLocked(unsigned size, unsigned align, unsigned alignOffset, bool mayGrow)
{
    MMHeapSmall* current = GetCurrentSmallHeap();
    MMNode* node = current->MayServe(size) ? current->Alloc(size, align, alignOffset) : nullptr;
    // The heaps are tried in chain order, so the first that can serves it;
    // the table's summaries pass over those whose free blocks are all too
    // small without reading the heaps or taking their locks.
    uint32_t place = 0;
    for (MMHeapSmall* heap = node == nullptr ? mSmallHeapTable.FindFrom(place, size, current) : nullptr;
         heap != nullptr; heap = mSmallHeapTable.FindFrom(++place, size, current)) {
        node = heap->Alloc(size, align, alignOffset);
        if (node != nullptr) {
            heap->SetHint(kHintReturn);
            mpCurrentSmallHeap.store(heap, std::memory_order_release);
            break;
        }
    }
    if (node == nullptr && mayGrow) {
        if (MMHeapSmall* heap = GetSmallAllocsHeap()) {
            node = heap->Alloc(size, align, alignOffset);
            mpCurrentSmallHeap.store(heap, std::memory_order_release);
        }
    }
    return node;
}

MMHeapSmall* MMMemoryMgrImp::GetSmallAllocsHeap()
{
    if (mpHeaps[MEMHEAP_MAIN] == nullptr || mpFirstSmallHeap == nullptr)
        return nullptr;
    if (mSmallHeapTable.IsFull() && mSmallHeapTable.HasGaps())
        mSmallHeapTable.Pack(mpFirstSmallHeap);
    if (mSmallHeapTable.IsFull())
        return nullptr;
    MMNode* node = mHeap0.Alloc(kDynamicHeapObjectSize + kDynamicSmallHeapSize, 16, 0);
    if (node == nullptr)
        return nullptr;
    uint8_t* block = node->GetData();
    MMHeapSmall* heap = new (block) MMHeapSmall(MEMHEAP_CURRENT, true);
    if (!heap->Init(block + kDynamicHeapObjectSize, kDynamicSmallHeapSize)) {
        delete heap;
        return nullptr;
    }
    heap->SetCacheDomain(this);
    MMHeapSmall* last = mpFirstSmallHeap;
    while (last->GetNext() != nullptr)
        last = last->GetNext();
    last->SetNext(heap);
    heap->JoinTable(&mSmallHeapTable);
    return heap;
}

void MMMemoryMgrImp::Update()
{
    if (mpFirstSmallHeap == nullptr) {
        UpdateDefragHeaps();
        return;
    }
    BU_ASSERT(IsTidyThread(), "the small-heap chain is tidied by the thread that set up the manager");
    // Blocks threads keep count as in use: they go back first, so that the
    // tidy sees the heaps' true use and an emptied heap is deleted.
    MMHeapThreadCache::FlushAll();
    {
        BUScopedLock lock(mSmallHeapsCS);
        ReturnToFirstSmallHeap();
        TidySmallHeaps();
    }
    UpdateDefragHeaps();
}

void MMMemoryMgrImp::UpdateDefragHeaps()
{
    for (MMHeapBC* heap : mpHeaps) {
        if (heap != nullptr && heap->GetType() == MMHeapBC::kTypeDefrag)
            static_cast<MMDefragHeap*>(heap)->Update(false);
    }
}

void MMMemoryMgrImp::ReturnToFirstSmallHeap()
{
    if (!GetCurrentSmallHeap()->IsDynamic())
        return;
    for (MMHeapSmall* heap = mpFirstSmallHeap; heap != nullptr && !heap->IsDynamic(); heap = heap->GetNext()) {
        if (heap->GetHint() > heap->GetUsedCounter() + kHintMargin) {
            mpCurrentSmallHeap.store(heap, std::memory_order_release);
            return;
        }
    }
}

void MMMemoryMgrImp::TidySmallHeaps()
{
    MMHeapSmall* prev = mpFirstSmallHeap;
    while (MMHeapSmall* heap = prev->GetNext()) {
        if (heap->IsDynamic()) {
            // The fuller heap moves forward by one place.
            MMHeapSmall* next = heap->GetNext();
            if (next != nullptr && next->GetUsedCounter() > heap->GetUsedCounter()) {
                prev->SetNext(next);
                heap->SetNext(next->GetNext());
                next->SetNext(heap);
                mSmallHeapTable.Swap(heap, next);
                heap = next;
            }
            // A free into the heap may still be leaving it when the count
            // reaches empty: the heap's own lock waits for it.
            if (heap != GetCurrentSmallHeap() && heap->GetUsedCounter() == MMHeapSmall::kLayoutOverhead &&
                heap->IsEmptyAndIdle()) {
                prev->SetNext(heap->GetNext());
                mSmallHeapTable.Release(heap);
                delete heap;
                continue;
            }
        }
        prev = heap;
    }
    if (mSmallHeapTable.HasGaps())
        mSmallHeapTable.Pack(mpFirstSmallHeap);
}

void MMMemoryMgrImp::InitMemThreadData()
{
    MTThreadData* data = static_cast<MTThreadData*>(BUThreadDataMgr::GetTlsValue());
    if (data != nullptr)
        data->PushHeap(MEMHEAP_MAIN);
}

MMWorkBuffer* MMMemoryMgrImp::GetWorkBuffer()
{
    return &MTThreadMgr::GetThreadData()->mWorkBuffer;
}

bool MMMemoryMgrImp::Owns(const void* p) const
{
    return mHeap0.Contains(p) || mHeap1.Contains(p) || mHeap2.Contains(p) || mHeap4.Contains(p);
}
