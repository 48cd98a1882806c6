// Memory layout set by the platform start-up hook.
#pragma once

#include <cstdint>

// Device (GPU-visible) memory bounds; physical = the graphics address.
extern uint32_t guiDeviceMemoryBaseAddress;
extern uint32_t guiDeviceMemoryEndAddress;
extern uint32_t guiDeviceMemoryPhysicalAddress;
