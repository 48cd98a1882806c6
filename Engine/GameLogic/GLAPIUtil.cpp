/*
 * Provides game code with random numbers, memory, work buffers, sorting and threads through the
 * table that InitAPI fills. Memory comes in two forms over the same game object manager: the
 * deprecated calls deal in handles, while the pointer calls add a header in front of the data and
 * keep the handle there, so that a pointer can be turned back into its handle. Sorting borrows its
 * scratch space from the calling thread's work buffer.
 */
#include "Engine/GameLogic/GLAPIUtil.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "nn/os.h"

APIUtil* gpAPIUtil = nullptr;
// Counts the numbers drawn through Rand. Seed does not reset it.
uint32_t uiGLRandCount = 0;

namespace {

uint32_t Rand()
{
    const uint32_t r = static_cast<uint32_t>(std::rand());
    ++uiGLRandCount;
    // Folds the higher bits on to the lower ones before masking, so that bits the mask drops still
    // affect the result.
    return (r ^ (r >> GLAPIUtil::kRandFoldShift)) & GLAPIUtil::kRandMask;
}

void Seed(uint32_t seed)
{
    std::srand(seed);
}

uint32_t AllocHandle(uint32_t size, MemoryHeaps_e heap)
{
    // 0 stands for no handle, and AllocPointer relies on that to detect failure.
    return gpGameObjMgrPtr ? gpGameObjMgrPtr->MemoryAlloc(size, heap) : 0;
}

uint32_t MemoryAlloc_Deprecated(uint32_t size)
{
    return AllocHandle(size, MEMHEAP_MAIN);
}

uint32_t MemoryAllocCustomHeap_Deprecated(uint32_t)
{
    return GLAPIUtil::kNoCustomHeap;
}

void MemoryFree_Deprecated(uint32_t handle)
{
    if (gpGameObjMgrPtr)
        gpGameObjMgrPtr->MemoryFree(handle);
}

uint32_t MemoryGetSize_Deprecated(uint32_t handle)
{
    return gpGameObjMgrPtr ? gpGameObjMgrPtr->MemoryGetSize(handle) : 0;
}

void* MemoryGetData_Deprecated(uint32_t handle)
{
    return gpGameObjMgrPtr ? gpGameObjMgrPtr->MemoryGetData(handle) : nullptr;
}

bool MemoryChangeOwner_Deprecated(uint32_t handle, GameObjHandle object, GetObjParams* params)
{
    if (gpGameObjMgrPtr == nullptr)
        return false;
    GOGameObj* owner = gpGameObjMgrPtr->GetObj(object, params, nullptr, GAMEOBJ_ALL, false, false);
    if (owner == nullptr)
        return false;
    gpGameObjMgrPtr->MemoryChangeOwner(handle, owner);
    return true;
}

// The handle sits in the word just before the data.
uint32_t HandleOf(const void* data)
{
    // Valid only for pointers that AllocPointer returned; for others this word is not a handle.
    // The copy avoids reading the bytes through a pointer of the wrong type.
    uint32_t handle;
    std::memcpy(&handle, static_cast<const uint8_t*>(data) - sizeof(handle), sizeof(handle));
    return handle;
}

void* AllocPointer(uint32_t size, MemoryHeaps_e heap)
{
    // Without this test a size close to the 32-bit limit would wrap when the header is added and
    // yield a tiny block.
    if (size > std::numeric_limits<uint32_t>::max() - GLAPIUtil::kBlockHeaderSize)
        return nullptr;
    const uint32_t handle = AllocHandle(size + GLAPIUtil::kBlockHeaderSize, heap);
    if (handle == 0)
        return nullptr;
    // The caller's data starts after the header, and the header's last four bytes take the handle,
    // where HandleOf looks for it.
    uint8_t* data = static_cast<uint8_t*>(gpGameObjMgrPtr->MemoryGetData(handle)) + GLAPIUtil::kBlockHeaderSize;
    std::memcpy(data - sizeof(handle), &handle, sizeof(handle));
    return data;
}

void* MemoryAlloc(uint32_t size)
{
    return AllocPointer(size, MEMHEAP_MAIN);
}

void* MemoryAllocCustomHeap(uint32_t)
{
    return nullptr;
}

void* MemoryAllocDebugHeap(uint32_t size)
{
    return AllocPointer(size, MEMHEAP_FAIL);
}

void MemoryFree(void* data)
{
    if (data != nullptr)
        MemoryFree_Deprecated(HandleOf(data));
}

uint32_t MemoryGetSize(void* data)
{
    if (data == nullptr)
        return 0;
    const uint32_t size = MemoryGetSize_Deprecated(HandleOf(data));
    // Takes the header off again, so the caller gets the size without it. A size smaller than the
    // header gives 0 instead of wrapping.
    return size >= GLAPIUtil::kBlockHeaderSize ? size - GLAPIUtil::kBlockHeaderSize : 0;
}

bool MemoryChangeOwner(void* data, GameObjHandle object, GetObjParams* params)
{
    return data != nullptr && MemoryChangeOwner_Deprecated(HandleOf(data), object, params);
}

void MemCpy(void* destination, const void* source, uint32_t size)
{
    // memmove allows the two ranges to overlap. Size 0 is skipped because null pointers are not
    // allowed even then.
    if (size != 0)
        std::memmove(destination, source, size);
}

void MemSet(void* destination, unsigned char value, uint32_t size)
{
    if (size != 0)
        std::memset(destination, value, size);
}

void* GetWorkBuffer(uint32_t size)
{
    // The buffer belongs to the calling thread, so a block must be given back on the same thread,
    // with the size it was taken with.
    return MTThreadMgr::GetThreadData()->mWorkBuffer.Get(size);
}

void FreeWorkBuffer(uint32_t size, void* block)
{
    MTThreadMgr::GetThreadData()->mWorkBuffer.Free(size, block);
}

// Hoare partition around a copy of the middle element, recursing on both
// sides; every level takes one element of work buffer for its pivot.
class Sorter {
public:
    Sorter(GLAPILessFn less, uint8_t* elements, uint32_t size, uint8_t* swap)
        : mLess(less), mpElements(elements), muiSize(size), mpSwap(swap)
    {
    }

    // Sorts first to last, both included. For 3, 1, 2 the pivot is 1: 3 and 1 swap, leaving i = 1
    // and j = 0, so only 1 to 2 is sorted further, giving 1, 2, 3. The indices are signed because
    // j can drop to -1.
    void Sort(int64_t first, int64_t last)
    {
        uint8_t* pivot = static_cast<uint8_t*>(GetWorkBuffer(muiSize));
        // A copy is needed because the swaps may move the middle element while it is still being
        // compared.
        std::memcpy(pivot, At((first + last) / 2), muiSize);
        int64_t i = first;
        int64_t j = last;
        do {
            // The scans have no bounds test and stop at elements equal to the pivot, so less must
            // be false for equal elements or they would run off the array.
            while (mLess(At(i), pivot))
                ++i;
            while (mLess(pivot, At(j)))
                --j;
            if (i <= j) {
                Swap(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (first < j)
            Sort(first, j);
        if (i < last)
            Sort(i, last);
        FreeWorkBuffer(muiSize, pivot);
    }

private:
    uint8_t* At(int64_t index) const { return mpElements + static_cast<size_t>(index) * muiSize; }

    void Swap(int64_t a, int64_t b)
    {
        if (a == b)
            return;
        std::memcpy(mpSwap, At(a), muiSize);
        std::memcpy(At(a), At(b), muiSize);
        std::memcpy(At(b), mpSwap, muiSize);
    }

    GLAPILessFn mLess;
    uint8_t* mpElements;
    uint32_t muiSize;
    uint8_t* mpSwap;
};

void QuickSort(GLAPILessFn less, void* elements, uint32_t elementSize, uint32_t count)
{
    if (count < 2 || less == nullptr || elements == nullptr || elementSize == 0)
        return;
    uint8_t* swap = static_cast<uint8_t*>(GetWorkBuffer(elementSize));
    // Equal elements may change their order, as the sort is not stable.
    Sorter(less, static_cast<uint8_t*>(elements), elementSize, swap).Sort(0, int64_t{count} - 1);
    FreeWorkBuffer(elementSize, swap);
}

bool StartThread(GLAPIThreadFn function, void* argument)
{
    return GLLogicMgr::StartThread(function, argument);
}

void SleepThread(uint32_t milliseconds)
{
    nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(milliseconds));
}

} // namespace

void GLAPIUtil::InitAPI()
{
    mAPI.Rand = &Rand;
    mAPI.Seed = &Seed;
    mAPI.MemoryAlloc_Deprecated = &MemoryAlloc_Deprecated;
    mAPI.MemoryAllocCustomHeap_Deprecated = &MemoryAllocCustomHeap_Deprecated;
    // The handle form shares the main heap function, while the pointer form asks for MEMHEAP_FAIL.
    mAPI.MemoryAllocDebugHeap_Deprecated = &MemoryAlloc_Deprecated;
    mAPI.MemoryFree_Deprecated = &MemoryFree_Deprecated;
    mAPI.MemoryGetSize_Deprecated = &MemoryGetSize_Deprecated;
    mAPI.MemoryGetData_Deprecated = &MemoryGetData_Deprecated;
    mAPI.MemoryChangeOwner_Deprecated = &MemoryChangeOwner_Deprecated;
    mAPI.MemCpy = &MemCpy;
    mAPI.MemSet = &MemSet;
    mAPI.GetWorkBuffer = &GetWorkBuffer;
    mAPI.FreeWorkBuffer = &FreeWorkBuffer;
    mAPI.QuickSort = &QuickSort;
    mAPI.StartThread = &StartThread;
    mAPI.MemoryAlloc = &MemoryAlloc;
    mAPI.MemoryAllocCustomHeap = &MemoryAllocCustomHeap;
    mAPI.MemoryAllocDebugHeap = &MemoryAllocDebugHeap;
    mAPI.MemoryFree = &MemoryFree;
    mAPI.MemoryGetSize = &MemoryGetSize;
    mAPI.MemoryChangeOwner = &MemoryChangeOwner;
    mAPI.SleepThread = &SleepThread;
}
