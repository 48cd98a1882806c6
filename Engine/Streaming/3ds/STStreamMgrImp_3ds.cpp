/*
 * Maps the drive letters before starting worker 0, so the map is complete when the worker runs;
 * Quit shuts that worker down.
 */
#include "Engine/Streaming/3ds/STStreamMgrImp.h"

#include "BaseUtils/Multithread/BUThreadBC.h"

void STStreamMgrImp::Init()
{
    MapDeviceDrive('D', "/");
    MapDeviceDrive('L', "/Data/");
    MapDeviceDrive('S', "/");
    MapDeviceDrive('T', "/Debug");
    mWorkers[0].Start("StreamManager - DVD", kWorkerPriority, BUThreadBC::GetExtraStackSize() + kWorkerStackSize);
}

void STStreamMgrImp::Quit()
{
    mWorkers[0].Shutdown();
}
