// Types shared by the whole sound engine: result codes and pool ids.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADSndResult.h"

// A memory pool of the sound engine's memory manager.
using SeMemPoolId = int32_t;
inline constexpr SeMemPoolId SE_INVALID_POOL_ID = -1;
