/*
 * Counts Update calls and, on every fifteenth, divides that count by the timer's elapsed seconds,
 * then restarts both.
 */
#include "Engine/Profile/PFProfileMgr.h"

PFProfileMgr* gpProfileMgr = nullptr;

PFProfileMgr::PFProfileMgr()
{
    mTimer.Start();
}

void PFProfileMgr::Update()
{
    ++muiFrameCount;
    if (muiFrameCount < kFramesPerAverage)
        return;
    mfFPS = static_cast<float>(muiFrameCount) / mTimer.GetElapsedSeconds();
    mTimer.Restart();
    muiFrameCount = 0;
}
