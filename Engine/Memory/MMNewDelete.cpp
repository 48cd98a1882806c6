// The engine's global allocation operators: 16-byte aligned blocks from the
// calling thread's current heap. Before the memory manager exists, and for
// the host's own allocations made from inside the manager, the C library
// serves the request; blocks outside the manager's heaps go back to it.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "Engine/Memory/MMMemoryMgr.h"
#include "host_runtime.h"
#include "nn/os.h"

MMMemoryMgr* gpMemoryMgr = nullptr;

namespace {

// Set while this thread runs inside the manager: the host's lock objects
// may allocate on first use, and must not re-enter a heap.
thread_local bool tlsInManager = false;
constexpr uintptr_t kApplicationMemoryEnd = 0x80000000u;

void* EngineAlloc(std::size_t size) noexcept
{
    MMMemoryMgr* mgr = gpMemoryMgr;
    if (mgr == nullptr || tlsInManager || host::IsSystemAllocation())
        return std::malloc(size != 0 ? size : 1);
    if (size > UINT32_MAX)
        return nullptr;
    tlsInManager = true;
    void* block = mgr->Alloc(static_cast<unsigned>(size), 16, MEMHEAP_CURRENT, 0);
    tlsInManager = false;
    return block;
}

// Application memory lies at fixed addresses from the heap's base up to
// 2 GiB; the C library never hands out blocks there.
bool InApplicationMemory(const void* block)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return address >= nn::os::kHeapAddress && address < kApplicationMemoryEnd;
}

void EngineFree(void* block) noexcept
{
    if (block == nullptr)
        return;
    MMMemoryMgr* mgr = gpMemoryMgr;
    if (mgr != nullptr && mgr->Owns(block)) {
        MMHeap<MMNode>::Free(block);
        return;
    }
    // A block of a manager that is gone (tests tear theirs down) is dropped.
    if (InApplicationMemory(block))
        return;
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return EngineAlloc(size);
}

void* operator new[](std::size_t size)
{
    return EngineAlloc(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return EngineAlloc(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return EngineAlloc(size);
}

void operator delete(void* block) noexcept
{
    EngineFree(block);
}

void operator delete[](void* block) noexcept
{
    EngineFree(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    EngineFree(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    EngineFree(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    EngineFree(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    EngineFree(block);
}
