/*
 * Hands out scratch memory by advancing muiUsed through one buffer, and turns to operator new[]
 * when the rest of it is too small.
 */
#include "Engine/Memory/MMWorkBuffer.h"

#include <new>

#include "Engine/Memory/MMBlockSize.h"

void MMWorkBuffer::Init(unsigned size)
{
    mpBase = static_cast<uint8_t*>(::operator new[](size, std::nothrow));
    // After a failed allocation the size is 0, which sends later non-empty requests to the heap.
    muiSize = mpBase != nullptr ? size : 0;
    muiUsed = 0;
    mucExternal = 0;
}

void* MMWorkBuffer::Get(unsigned size)
{
    if (size > UINT32_MAX - 15u)
        return nullptr;
    const uint32_t n = MMRoundUpToBlock(size);
    if (n > muiSize - muiUsed)
        return ::operator new[](n, std::nothrow);
    void* block = mpBase + muiUsed;
    muiUsed += n;
    return block;
}

void MMWorkBuffer::Free(unsigned size, void* block, unsigned)
{
    if (block == nullptr)
        return;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(mpBase);
    if (offset > muiSize) {
        ::operator delete[](block);
        return;
    }
    // Only the count moves back, so a 20-byte block returns 32 bytes and size must match the one
    // given to Get.
    muiUsed -= MMRoundUpToBlock(size);
}

void MMWorkBuffer::Release()
{
    if (mpBase != nullptr && mucExternal == 0)
        ::operator delete[](mpBase);
    muiSize = 0;
    muiUsed = 0;
    mpBase = nullptr;
    mucExternal = 0;
}
