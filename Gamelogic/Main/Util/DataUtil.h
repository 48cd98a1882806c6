#pragma once

// Byte copying that accepts any alignment of either side.
class DataUtil {
public:
    // Copies n bytes forward, from the first to the last.
    static void MemCopy(void* dst, const void* src, unsigned int n);
};
