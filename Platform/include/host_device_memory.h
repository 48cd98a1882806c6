// What the host's GPU checker learns from the system code about device
// memory: which block of the engine's memory manager holds an address.
#pragma once

#include <cstdint>

namespace host {

// Set by the engine's memory manager while it manages device memory: the
// used block whose data holds an address (its start and size), false when
// none does. The GPU checker then refuses a draw whose vertex or index
// range leaves the block it starts in, instead of reading a neighbour's
// data. Null: ranges need only lie in GPU memory.
using DeviceBlockLookup = bool (*)(uintptr_t address, uintptr_t& start, uint64_t& size);
void SetDeviceBlockLookup(DeviceBlockLookup lookup);

} // namespace host
