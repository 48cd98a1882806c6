// A HUD window of a package: the package index in the upper 16 bits, the
// window's number in the lower 16.
#pragma once

#include <cstdint>

using HUDWndHandle = uint32_t;
