// Result words of the OS layer (host choices within the OS module).
#pragma once

#include "nn/result.h"

namespace nn::os::detail {

constexpr uint32_t kModuleOs = 6;

constexpr Result ResultInvalidState()
{
    return Result::MakeFailure(kModuleOs, 1);
}
constexpr Result ResultOutOfMemory()
{
    return Result::MakeFailure(kModuleOs, 2);
}
constexpr Result ResultOutOfResource()
{
    return Result::MakeFailure(kModuleOs, 3);
}
constexpr Result ResultStartFailed()
{
    return Result::MakeFailure(kModuleOs, 4);
}

} // namespace nn::os::detail
