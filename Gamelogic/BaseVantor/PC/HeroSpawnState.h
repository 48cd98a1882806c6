#pragma once

#include <cstdint>

namespace Enums {

// The module the hero starts in when it is placed by a respawn, a teleport
// or the end of a cutscene.
enum HeroSpawnState_e : uint32_t {
    HEROSPAWN_GROUND = 0,
    HEROSPAWN_WALLIDLE = 1,
    HEROSPAWN_CRAWL = 2,
    HEROSPAWN_PERCH = 3,
    HEROSPAWN_FALL = 4,
    // No spawn state: keep whatever runs.
    HEROSPAWN_NONE = 5,
};

} // namespace Enums
