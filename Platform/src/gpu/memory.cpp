// GPU-visible memory: the two VRAM banks, mapped at fixed addresses below
// device memory while the library is initialised, the address checks the
// command checker makes against them and device memory, and the library's
// start and end.
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

#include "gpu_internal.h"
#include "host_device_memory.h"
#include "nn/os.h"

#ifndef MAP_FIXED_NOREPLACE
// A kernel that does not know this flag takes the address as a mere hint, which is why MapVram
// compares the address it got with the one it wanted.
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace gpu::detail {

namespace {

// The banks lie back to back: A covers 0x1F000000 up to 0x1F300000, and B runs from there up to
// 0x1F600000.
constexpr uintptr_t kVramAAddress = 0x1F000000u;
constexpr uint32_t kVramBankSize = 3u * 1024u * 1024u;
constexpr uintptr_t kVramBAddress = kVramAAddress + kVramBankSize;
constexpr uint32_t kVramBanks = 2;

// Atomic because the address checks read it without taking the library lock, as
// nngxGetPhysicalAddr does.
std::atomic<bool> gVramMapped{false};
std::atomic<host::DeviceBlockLookup> gDeviceBlockLookup{nullptr};

bool Inside(uintptr_t start, uint64_t size, uintptr_t regionStart, uint64_t regionSize)
{
    // Compares sizes left over rather than end addresses, so a huge size cannot wrap round. In a
    // region of 0x300000 bytes, a start 0x2FFFF0 bytes in leaves 0x10, so a size of 0x20 fails. An
    // empty range passes even at the region's very end.
    return start >= regionStart && start - regionStart <= regionSize && size <= regionSize - (start - regionStart);
}

uintptr_t BankAddress(GLenum area)
{
    return area == NNGX_AREA_VRAM_A ? kVramAAddress : area == NNGX_AREA_VRAM_B ? kVramBAddress : 0;
}

} // namespace

bool IsGpuMemory(uintptr_t address, uint64_t size)
{
    const uintptr_t device = nn::os::GetDeviceMemoryAddress();
    if (device != 0 && Inside(address, size, device, nn::os::GetDeviceMemorySize()))
        return true;
    // Each bank is tested alone, so a range that runs from bank A into bank B is refused although
    // the two are adjacent.
    return gVramMapped.load() &&
           (Inside(address, size, kVramAAddress, kVramBankSize) || Inside(address, size, kVramBAddress, kVramBankSize));
}

bool IsInOneDeviceBlock(uintptr_t address, uint64_t size)
{
    const host::DeviceBlockLookup lookup = gDeviceBlockLookup.load();
    const uintptr_t device = nn::os::GetDeviceMemoryAddress();
    // Without a lookup, or for a range not wholly in device memory, there is no block to compare
    // with and the answer is true; callers need IsGpuMemory to refuse bad addresses.
    if (lookup == nullptr || device == 0 || !Inside(address, size, device, nn::os::GetDeviceMemorySize()))
        return true;
    uintptr_t start = 0;
    uint64_t length = 0;
    return lookup(address, start, length) && Inside(address, size, start, length);
}

bool IsApplicationMemory(uintptr_t address, uint64_t size)
{
    const uintptr_t heap = nn::os::GetHeapAddress();
    return IsGpuMemory(address, size) || (heap != 0 && Inside(address, size, heap, nn::os::GetHeapSize()));
}

bool IsInBank(GLenum area, uintptr_t address, uint64_t size)
{
    const uintptr_t bank = BankAddress(area);
    // An area that names neither bank stands for GPU memory as a whole.
    return bank == 0 ? IsGpuMemory(address, size) : Inside(address, size, bank, kVramBankSize);
}

bool MapVram()
{
    void* wanted = reinterpret_cast<void*>(kVramAAddress);
    const size_t bytes = size_t{kVramBankSize} * kVramBanks;
    // One mapping holds both banks. The no-replace flag makes the call fail where something is
    // already mapped, instead of silently discarding it.
    void* got = mmap(wanted, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == wanted) {
        // The banks are filled whole at start-up and then drawn into every
        // frame: large pages take one fault where small ones take hundreds,
        // and fewer translation misses. Only advice: without it the banks
        // work the same.
        madvise(got, bytes, MADV_HUGEPAGE);
        gVramMapped.store(true);
        return true;
    }
    // A mapping at another address is useless here and is given back. That mmap succeeded, so
    // errno says nothing and EEXIST is reported in its place.
    if (got != MAP_FAILED)
        munmap(got, bytes);
    std::fprintf(stderr, "host: cannot map VRAM at 0x%08zx: %s\n", size_t(kVramAAddress),
                 std::strerror(got == MAP_FAILED ? errno : EEXIST));
    return false;
}

void UnmapVram()
{
    // The exchange lets just one caller unmap, and clears the flag before the pages go.
    if (gVramMapped.exchange(false))
        munmap(reinterpret_cast<void*>(kVramAAddress), size_t{kVramBankSize} * kVramBanks);
}

} // namespace gpu::detail

void host::SetDeviceBlockLookup(DeviceBlockLookup lookup)
{
    gpu::detail::gDeviceBlockLookup.store(lookup);
}

using namespace gpu::detail;

extern "C" {

GLboolean nngxInitialize(nngxAllocator allocator, nngxDeallocator deallocator)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    // MapVram comes last so that a refused call, such as a second initialisation, maps nothing.
    if (lib.initialised || allocator == nullptr || deallocator == nullptr || !MapVram())
        return 0;
    lib.initialised = true;
    lib.allocator = allocator;
    lib.deallocator = deallocator;
    return 1;
}

GLuint nngxGetVramStartAddr(GLenum area)
{
    return GLuint(BankAddress(area));
}

GLuint nngxGetVramEndAddr(GLenum area)
{
    const uintptr_t start = BankAddress(area);
    // The end is one past the last byte, so bank A's end equals bank B's start.
    return start == 0 ? 0 : GLuint(start + kVramBankSize);
}

GLuint nngxGetPhysicalAddr(uintptr_t address)
{
    // Physical and host addresses are the same number here, so the work is only a range check.
    if (IsGpuMemory(address, 0))
        return GLuint(address);
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    Report(lib, "address", 0, 0, 0, "physical address asked for 0x%llx, outside device memory and VRAM",
           static_cast<unsigned long long>(address));
    return 0;
}

void nngxUpdateBuffer(const GLvoid* buffer, GLsizei size)
{
    Library& lib = Lib();
    host::GpuHost::UpdateBufferObserver observer;
    {
        std::lock_guard guard(lib.lock);
        // The sign is tested first, since a negative size would turn into a huge unsigned one. A
        // bad range is reported, but the observer is still told of it.
        if (size < 0 || !IsApplicationMemory(reinterpret_cast<uintptr_t>(buffer), uint64_t(size)))
            Report(lib, "address", 0, 0, 0, "cache write-back of %d bytes at %p outside application memory", size,
                   buffer);
        // Copied under the lock and called after its release, so the observer runs without the
        // library lock held.
        observer = lib.updateObserver;
    }
    if (observer)
        observer(buffer, size);
}

} // extern "C"
