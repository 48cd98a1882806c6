// The DSP sound library's start-up and memory calls.
#include "nn/snd.h"

namespace nn::snd {
inline namespace CTR {

Result FlushDataCache(uintptr_t, size_t)
{
    return ResultSuccess();
}

} // namespace CTR
} // namespace nn::snd
