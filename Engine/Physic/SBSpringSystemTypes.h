#pragma once

#include <cstdint>

// Kinds of spring system, each built from its own parameter record.
enum SBSpringSystemTypes_e : uint32_t {
    SB_SPRINGSYSTEM_PLAIN = 0,
    SB_SPRINGSYSTEM_ROPE = 1,
    SB_SPRINGSYSTEM_CLOTH = 2,
    SB_SPRINGSYSTEM_MESH = 3,
};
