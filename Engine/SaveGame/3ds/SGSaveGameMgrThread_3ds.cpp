/*
 * Runs jobs one after another until a stop is requested.
 */
#include "Engine/SaveGame/3ds/SGSaveGameMgrThread.h"

#include "Engine/SaveGame/3ds/SGSaveGameMgrImp.h"

int SGSaveGameMgrThread::MainThreadEntryFn()
{
    while (!IsStopRequested())
        mpManager->ProcessNextJob();
    return 0;
}
