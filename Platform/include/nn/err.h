// Fatal errors: neither returns.
#pragma once

#include "nn/result.h"

namespace nn::err {

// The platform's fatal-error display: prints the result and exits with 70.
[[noreturn]] void ThrowFatalErr(Result result);

} // namespace nn::err

namespace nn::dbg {

// The internal error handler: prints the result and exits with 71.
[[noreturn]] void Break(Result result);

} // namespace nn::dbg
