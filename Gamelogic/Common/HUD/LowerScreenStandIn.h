// Stand-in: the lower screen's pixel size, until the graphics family of the
// engine API gives game code the screen sizes.
#pragma once

#include <cstdint>

namespace LowerScreenStandIn {
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
} // namespace LowerScreenStandIn
