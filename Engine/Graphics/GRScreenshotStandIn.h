// Stand-in: the in-game screenshot as the frame asks for it, until
// screenshots land: a requested screenshot is reported as taken by the
// next ProcessInGameScreenShot, once.
#pragma once

class GRScreenshotStandIn {
public:
    static void RequestInGameScreenShot();
    // True when a screenshot was taken of the camera just recorded.
    static bool ProcessInGameScreenShot();

private:
    static bool smbRequested;
};
