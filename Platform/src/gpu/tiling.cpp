#include "gpu/tiling.h"

namespace gpu {

uint32_t TextureFormatBits(uint32_t format)
{
    static constexpr uint32_t kBits[kTexFormatCount] = {32, 24, 16, 16, 16, 16, 16, 8, 8, 8, 4, 4, 4, 8};
    return format < kTexFormatCount ? kBits[format] : 0;
}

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
