#include "Engine/3ds/GEPlatformStandIns.h"

namespace GEStandIn {

bool sbMovieActive = false;
unsigned suiHomeMenuEntered = 0;
unsigned suiHomeMenuLeft = 0;
unsigned suiLcdDisplayStarts = 0;

bool IsAnyMovieStartingOrPlaying(MVMovieMgr*)
{
    return sbMovieActive;
}

void EnterHomeMenu(MVMovieMgr*)
{
    ++suiHomeMenuEntered;
}

void LeaveHomeMenu(MVMovieMgr*)
{
    ++suiHomeMenuLeft;
}

void Reset()
{
    sbMovieActive = false;
    suiHomeMenuEntered = 0;
    suiHomeMenuLeft = 0;
    suiLcdDisplayStarts = 0;
}

} // namespace GEStandIn

extern "C" void nngxStartLcdDisplay()
{
    ++GEStandIn::suiLcdDisplayStarts;
}
