// The DSP sound library: the processor's view of sample memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nn/result.h"

namespace nn::snd {
inline namespace CTR {

// Makes sample data the processor wrote visible to the DSP. The host's DSP
// reads the processor's memory directly, so there is nothing to flush.
Result FlushDataCache(uintptr_t address, size_t size);

} // namespace CTR
} // namespace nn::snd
