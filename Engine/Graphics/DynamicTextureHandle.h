// Index 0..31 of a dynamic texture in the graphics manager's table; -1 none.
#pragma once

#include <cstdint>

using DynamicTextureHandle = int32_t;
constexpr DynamicTextureHandle kNoDynamicTexture = -1;
