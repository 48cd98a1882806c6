// Handle of a game object: table slot in the upper 16 bits, serial in the
// lower 16. -1 names no object and 0 is what a full table gives. Values with
// bit 31 set are special handles resolved by the game-object manager.
#pragma once

#include <cstdint>

using GameObjHandle = uint32_t;

// The handle that names no object.
constexpr GameObjHandle kNoGameObjHandle = 0xFFFFFFFFu;
