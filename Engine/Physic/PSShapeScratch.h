// Room for a copy of any shape an instance places, shared by the queries
// that place instance shapes in the world on the stack.
#pragma once

#include <algorithm>
#include <cstddef>

#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"

namespace PSShapeScratch {

inline constexpr size_t kSize =
    std::max({sizeof(PSColSphere), sizeof(PSColSweptSphere), sizeof(PSColBox), sizeof(PSColConvexHull)});
inline constexpr size_t kAlign =
    std::max({alignof(PSColSphere), alignof(PSColSweptSphere), alignof(PSColBox), alignof(PSColConvexHull)});

} // namespace PSShapeScratch
