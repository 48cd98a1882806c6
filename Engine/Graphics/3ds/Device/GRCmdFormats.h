// Number formats of the GPU's registers and uniform ports. Values out of a
// format's range saturate to its largest finite magnitude with their sign;
// NaN becomes 0, so a degenerate input never spills into the sign bit.
#pragma once

#include <cstdint>

namespace GRCmdFormats {

// Sign bit 23, exponent bits 16-22 (bias 63), 16-bit mantissa.
uint32_t Float24(float value);
// Sign bit 30, exponent bits 23-29, 23-bit mantissa, shifted left by one.
uint32_t Float31(float value);
// Sign bit 19, exponent bits 12-18, 12-bit mantissa.
uint32_t Float20(float value);
// Sign bit 15, exponent bits 10-14 (bias 15), 10-bit mantissa.
uint32_t Float16(float value);
// 13-bit two's complement with 8 fraction bits.
uint32_t LodBias(float value);
// 11 fraction bits, 0 up to 2047.
uint32_t Fraction11(float value);
// 24 bits of value x 256, 0 up to 0xFFFFFF.
uint32_t Depth24(float value);
// R bits 0-7, G bits 10-17, B bits 20-27 from bytes 0, 1 and 2 of the colour.
uint32_t LightColor(uint32_t color);

} // namespace GRCmdFormats

// 13-bit two's complement with 11 fraction bits (-2 up to 2 - 1/2048).
uint32_t BUF32ToS13Frac11(float value);
