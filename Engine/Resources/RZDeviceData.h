// Blocks of GPU-visible data (vertices, indices, pixels) in device memory,
// and the device addresses the GPU reads them by: the physical address less
// the physical base of device memory, which fits 32 bits.
#pragma once

#include <cstdint>

class BUStream;

class RZDeviceData {
public:
    static constexpr unsigned int kAlign = 16;

    // size bytes of device memory read from the stream and written back
    // from the CPU cache for the GPU; null when it cannot be had or read.
    static void* Read(BUStream& stream, unsigned int size, unsigned int align = kAlign);
    static void Free(void* block);
    // The block's address relative to the base of device memory.
    static uint32_t DeviceOffset(const void* block);
    // The block's physical address.
    static uint32_t PhysicalAddress(const void* block);
};
