// Handle of a resource in the resource manager's handle table: slot in the
// upper 16 bits, the slot's serial in the lower 16 bits; -1 names no resource
// and 0 is what a full table gives.
#pragma once

#include <cstdint>

using ResourceHandle = uint32_t;

inline constexpr ResourceHandle kNoResourceHandle = 0xFFFFFFFFu;
