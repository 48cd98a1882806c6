// Stand-in: the resource handle type until the resource manager defines it:
// slot in the upper 16 bits, serial in the lower 16 bits, -1 none.
#pragma once

#include <cstdint>

using ResourceHandle = uint32_t;
