// Stand-in: whether a screen is wide, until the graphics family of the
// engine API gives game code the screens' aspect. The upper screen (0) is
// the wide one.
#pragma once

#include <cstdint>

namespace WidescreenStandIn {
constexpr uint32_t kWideScreen = 0;
inline bool IsWidescreen(uint32_t screen)
{
    return screen == kWideScreen;
}
} // namespace WidescreenStandIn
