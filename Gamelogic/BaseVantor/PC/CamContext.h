#pragma once

#include <cstdint>

namespace Enums {

// The camera context a re-orientation request is meant for; the hero's
// cameras compare it with their own.
enum CamContext_e : uint32_t {
    CAMCONTEXT_DEFAULT = 0,
};

} // namespace Enums
