/*
 * Hands out 32-byte aligned blocks from the current heap; each block goes back through
 * GEMobiclipFree, which uses the matching STIOBuffer call.
 */
#include "Engine/Movie/3ds/GEMobiclipMalloc.h"

#include "Engine/Streaming/STIOBuffer.h"

namespace {
constexpr uint32_t kDecoderBlockAlignment = 32;
}

void* GEMobiclipMalloc(uint32_t size)
{
    return STIOBuffer::AllocBlock(size, kDecoderBlockAlignment, MEMHEAP_CURRENT);
}

void GEMobiclipFree(void* block)
{
    STIOBuffer::FreeBlock(block);
}
