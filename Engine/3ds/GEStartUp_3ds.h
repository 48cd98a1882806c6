// Memory layout set by the platform start-up hook.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of device memory.
constexpr size_t kDeviceMemorySize = 0x2000000;

// Device (GPU-visible) memory bounds; physical = the graphics address.
extern uint32_t guiDeviceMemoryBaseAddress;
extern uint32_t guiDeviceMemoryEndAddress;
extern uint32_t guiDeviceMemoryPhysicalAddress;
