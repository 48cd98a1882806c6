// A soft body: slot index << 16 | serial in the soft-body manager's table;
// -1 for none.
#pragma once

#include <cstdint>

typedef uint32_t SoftBodyHandle;

inline constexpr SoftBodyHandle kNoSoftBodyHandle = 0xFFFFFFFFu;
