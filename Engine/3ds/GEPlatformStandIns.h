// Stand-in: what the platform layer asks of the graphics library (restart
// the LCD display after a sleep), until the GPU interface lands. Tests read
// the count directly.
#pragma once

namespace GEStandIn {

// LCD restarts.
extern unsigned suiLcdDisplayStarts;

void Reset();

} // namespace GEStandIn

extern "C" void nngxStartLcdDisplay();
