// The allocation pair the movie middleware is initialised with: memory from
// the calling thread's current heap, 32-byte aligned.
#pragma once

#include <cstdint>

void* GEMobiclipMalloc(uint32_t size);
// Null is ignored.
void GEMobiclipFree(void* block);
