/*
 * One static flag carries a request to the next processing call; requests made before it merge
 * into one.
 */
#include "Engine/Graphics/GRScreenshotStandIn.h"

bool GRScreenshotStandIn::smbRequested = false;

void GRScreenshotStandIn::RequestInGameScreenShot()
{
    smbRequested = true;
}

bool GRScreenshotStandIn::ProcessInGameScreenShot()
{
    const bool taken = smbRequested;
    smbRequested = false;
    return taken;
}
