// The allocation pair every movie middleware library is initialised with.
#pragma once

#include <cstdint>

namespace mw::mo {

using AllocFn = void* (*)(uint32_t size);
using FreeFn = void (*)(void* block);

} // namespace mw::mo
