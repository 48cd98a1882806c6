// The allocation hooks of logic objects, set by the logic manager and read
// by game code: every logic object and state-slot array is allocated
// through them.
#pragma once

#include <cstdint>

using GLNewFn_t = void* (*)(uint32_t size);
using GLNewStateArrayFn_t = void* (*)(uint32_t size, uint32_t key);
using GLDeleteFn_t = void (*)(void* memory);

extern GLNewFn_t gNewFn;
extern GLNewStateArrayFn_t gNewStateArrayFn;
extern GLDeleteFn_t gDeleteFn;

// size bytes, 16-byte aligned, from the calling thread's current heap;
// null when memory is exhausted.
void* LogicNewFn(uint32_t size);
// The array recorded under key, or a new one of size bytes recorded under
// it. Such arrays are shared and never freed.
void* LogicNewStateArrayFn(uint32_t size, uint32_t key);
void LogicDeleteFn(void* memory);
