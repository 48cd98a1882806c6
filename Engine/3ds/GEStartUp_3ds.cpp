// The platform start-up hook: runs before the program's static constructors
// and lays out memory. Device memory gets 32 MiB, the heap the rest; the
// memory manager sits at the start of the heap and carves the six heaps.
#include "Engine/3ds/GEStartUp_3ds.h"

#include <new>
#include <nn/err.h>
#include <nn/os.h>

#include "Engine/Memory/MMMemoryMgr.h"

uint32_t guiDeviceMemoryBaseAddress = 0;
uint32_t guiDeviceMemoryEndAddress = 0;
uint32_t guiDeviceMemoryPhysicalAddress = 0;

namespace {

constexpr size_t kManagerSize = (sizeof(MMMemoryMgr) + 15u) & ~size_t(15);

// Heap regions: 0 the heap after the manager, 1 device memory.
constexpr unsigned kHeapRegion = 0;
constexpr unsigned kDeviceRegion = 1;

void CheckResult(nn::Result result)
{
    if (result.IsFailure())
        nn::dbg::Break(result);
}

} // namespace

extern "C" void nninitStartUp()
{
    const size_t appMemory = nn::os::GetAppMemorySize();
    const size_t usingMemory = nn::os::GetUsingMemorySize();
    CheckResult(nn::os::SetDeviceMemorySize(kDeviceMemorySize));
    CheckResult(nn::os::SetHeapSize(appMemory - usingMemory - kDeviceMemorySize));
    const size_t heapSize = nn::os::GetHeapSize();
    uint8_t* heap = reinterpret_cast<uint8_t*>(nn::os::GetHeapAddress());

    MMMemoryMgr* mgr = new (heap) MMMemoryMgr;
    gpMemoryMgr = mgr;
    mgr->Init(heap + kManagerSize, static_cast<unsigned>(heapSize - kManagerSize));

    const uintptr_t device = nn::os::GetDeviceMemoryAddress();
    const size_t deviceSize = nn::os::GetDeviceMemorySize();
    guiDeviceMemoryBaseAddress = static_cast<uint32_t>(device);
    guiDeviceMemoryEndAddress = static_cast<uint32_t>(device + deviceSize);
    guiDeviceMemoryPhysicalAddress = static_cast<uint32_t>(nn::os::ConvertToPhysicalAddress(device));

    unsigned char* bases[2] = {heap + kManagerSize, reinterpret_cast<unsigned char*>(device)};
    unsigned sizes[2] = {static_cast<unsigned>(heapSize - kManagerSize), static_cast<unsigned>(deviceSize)};
    unsigned map[MEMHEAP_COUNT] = {kHeapRegion,   kHeapRegion, kDeviceRegion, MMMemoryMgr::kNoRegion,
                                   kDeviceRegion, kHeapRegion};
    if (!mgr->InitHeaps(bases, sizes, map))
        nn::dbg::Break(nn::Result::MakeFailure(0, 1));
}
