/*
 * Unpacks a colour word into byte channels, most significant byte first, and scales those channels
 * to floats from 0 to 1.
 */
#include "Gamelogic/Main/Math/RGBA.h"

namespace {

// 1/255 as the float with bits 0x3B808081.
constexpr float kfByteToUnit = 1.0f / 255.0f;

} // namespace

RGBA::RGBA(unsigned int c)
    : r(static_cast<uint8_t>(c >> 24)), g(static_cast<uint8_t>(c >> 16)), b(static_cast<uint8_t>(c >> 8)),
      a(static_cast<uint8_t>(c))
{}

BXVector4 RGBA::ToVector4() const
{
    return BXVector4(r * kfByteToUnit, g * kfByteToUnit, b * kfByteToUnit, a * kfByteToUnit);
}
