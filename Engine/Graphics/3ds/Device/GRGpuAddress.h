// GPU addresses of host pointers. Only device memory and the VRAM banks are
// visible to the GPU; both lie below 2 GiB with physical = virtual address,
// so their addresses fit the 32-bit fields of the command stream.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/3ds/GEStartUp_3ds.h"
#include "nngx.h"

// Physical address of a block in device memory or VRAM; 0 for null.
inline uint32_t GRGpuAddr(const void* p)
{
    if (p == nullptr)
        return 0;
    const uint32_t address = nngxGetPhysicalAddr(reinterpret_cast<uintptr_t>(p));
    BU_ASSERT(address != 0, "GPU address of memory the GPU cannot see");
    return address;
}

// Offset of a device-memory block from the start of device memory, the
// default vertex-array base.
inline uint32_t GRGpuOffset(const void* p)
{
    const uintptr_t offset = reinterpret_cast<uintptr_t>(p) - guiDeviceMemoryPhysicalAddress;
    BU_ASSERT(offset < kDeviceMemorySize, "vertex data outside device memory");
    return uint32_t(offset);
}
