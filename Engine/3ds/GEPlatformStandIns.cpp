/*
 * Counts requests to restart the LCD and does nothing else with them.
 */
#include "Engine/3ds/GEPlatformStandIns.h"

namespace GEStandIn {

unsigned suiLcdDisplayStarts = 0;

void Reset()
{
    suiLcdDisplayStarts = 0;
}

} // namespace GEStandIn

extern "C" void nngxStartLcdDisplay()
{
    ++GEStandIn::suiLcdDisplayStarts;
}
