// A HUD 3D object of a package: the package index in the upper 16 bits, the
// object's number in the lower 16.
#pragma once

#include <cstdint>

using HUD3DObjHandle = uint32_t;
