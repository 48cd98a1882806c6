// Application memory: the heap and device memory as anonymous mappings at
// fixed addresses below 2 GiB, physical address = virtual address.
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/host.h"
#include "nn/os.h"
#include "results.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace nn::os {

namespace {

constexpr size_t kPageSize = 4096;
// VRAM sits below device memory; the heap must end before it.
constexpr uintptr_t kHeapLimit = 0x1F000000u;

// One mapped region at a fixed address.
struct Region {
    const char* name;
    uintptr_t address;
    uintptr_t limit;
    size_t size;
};

std::mutex gMemoryMutex;
Region gHeap{"heap", kHeapAddress, kHeapLimit, 0};
Region gDevice{"device memory", kDeviceMemoryAddress, 0x80000000u, 0};

size_t RoundUpToPage(size_t size)
{
    return (size + kPageSize - 1) / kPageSize * kPageSize;
}

// The leak checker scans only the process's own heap, stacks and globals:
// objects that only the memory manager's blocks point to (it lives in the
// heap region) would look leaked unless the regions are scanned too.
void SetScannedSize(const Region& region, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    void* start = reinterpret_cast<void*>(region.address);
    if (region.size != 0) {
        __lsan_unregister_root_region(start, region.size);
    }
    if (size != 0) {
        __lsan_register_root_region(start, size);
    }
#else
    (void)region;
    (void)size;
#endif
}

bool MapAt(uintptr_t address, size_t size, const char* name)
{
    void* wanted = reinterpret_cast<void*>(address);
    void* got = mmap(wanted, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == wanted) {
        return true;
    }
    const int error = got == MAP_FAILED ? errno : EEXIST;
    if (got != MAP_FAILED) {
        munmap(got, size);
    }
    std::fprintf(stderr, "host: cannot map %zu bytes of %s at 0x%08zx: %s\n", size, name, size_t(address),
                 std::strerror(error));
    return false;
}

// Grows or shrinks the region in place; what stays mapped keeps its bytes.
Result Resize(Region& region, size_t size, size_t otherSize)
{
    size = RoundUpToPage(size);
    if (size == region.size) {
        return ResultSuccess();
    }
    if (size + otherSize > GetAppMemorySize() || size > region.limit - region.address) {
        return detail::ResultOutOfMemory();
    }
    if (size < region.size) {
        SetScannedSize(region, size);
        munmap(reinterpret_cast<void*>(region.address + size), region.size - size);
        region.size = size;
        return ResultSuccess();
    }
    if (!MapAt(region.address + region.size, size - region.size, region.name)) {
        return detail::ResultOutOfMemory();
    }
    SetScannedSize(region, size);
    region.size = size;
    return ResultSuccess();
}

bool Contains(const Region& region, uintptr_t address)
{
    return address >= region.address && address - region.address < region.size;
}

} // namespace

size_t GetAppMemorySize()
{
    return size_t(host::Config().appMemMiB) * 1024u * 1024u;
}

size_t GetUsingMemorySize()
{
    return 0;
}

Result SetHeapSize(size_t size)
{
    std::lock_guard lock(gMemoryMutex);
    return Resize(gHeap, size, gDevice.size);
}

size_t GetHeapSize()
{
    std::lock_guard lock(gMemoryMutex);
    return gHeap.size;
}

uintptr_t GetHeapAddress()
{
    std::lock_guard lock(gMemoryMutex);
    return gHeap.size != 0 ? gHeap.address : 0;
}

Result SetDeviceMemorySize(size_t size)
{
    std::lock_guard lock(gMemoryMutex);
    return Resize(gDevice, size, gHeap.size);
}

size_t GetDeviceMemorySize()
{
    std::lock_guard lock(gMemoryMutex);
    return gDevice.size;
}

uintptr_t GetDeviceMemoryAddress()
{
    std::lock_guard lock(gMemoryMutex);
    return gDevice.size != 0 ? gDevice.address : 0;
}

uintptr_t ConvertToPhysicalAddress(uintptr_t virtualAddress)
{
    std::lock_guard lock(gMemoryMutex);
    if (Contains(gHeap, virtualAddress) || Contains(gDevice, virtualAddress)) {
        return virtualAddress;
    }
    return 0;
}

} // namespace nn::os
