// Types shared by the whole sound engine: result codes, pool and file ids.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADSndResult.h"

// A memory pool of the sound engine's memory manager.
using SeMemPoolId = int32_t;
inline constexpr SeMemPoolId SE_INVALID_POOL_ID = -1;

// No file: of a stream, a source, or the bank of a play action's target.
inline constexpr uint32_t SE_INVALID_FILE_ID = 0xFFFFFFFFu;
