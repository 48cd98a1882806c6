/*
 * Maps colour and depth format numbers to bytes per pixel, with 0 for depth format 1 and numbers
 * past the tables.
 */
#include "gpu/tiling.h"

namespace gpu {

uint32_t ColorFormatBytes(uint32_t format)
{
    static constexpr uint32_t kBytes[] = {4, 3, 2, 2, 2};
    return format < sizeof kBytes / sizeof kBytes[0] ? kBytes[format] : 0;
}

uint32_t DepthFormatBytes(uint32_t format)
{
    static constexpr uint32_t kBytes[] = {2, 0, 3, 4};
    return format < sizeof kBytes / sizeof kBytes[0] ? kBytes[format] : 0;
}

} // namespace gpu
