// Sizes counted in the memory modules' 16-byte blocks: what the heaps, the
// work buffers and the growing buffers add to their used counts.
#pragma once

#include <cstdint>

constexpr uint32_t kMMBlockAlign = 16;

template <typename T>
constexpr T MMRoundUpToBlock(T size)
{
    return (size + T(kMMBlockAlign - 1)) & ~T(kMMBlockAlign - 1);
}
