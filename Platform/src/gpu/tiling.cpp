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

uint32_t DepthToStored(float depth, uint32_t depthBytes)
{
    constexpr uint32_t kMax16 = 0xFFFF, kMax24 = 0xFFFFFF;
    const uint32_t max = depthBytes == 2 ? kMax16 : kMax24;
    const double clamped = depth > 0.0f ? (depth < 1.0f ? double(depth) : 1.0) : 0.0;
    return uint32_t(clamped * double(max) + 0.5);
}

} // namespace gpu
