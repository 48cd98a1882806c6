/*
 * Lends its thread to the manager's receive loop until that ends.
 */
#include "Engine/3ds/GEReceiveEventThread.h"

#include "Engine/3ds/GEStreetPassMgr.h"

int GEReceiveEventThread::MainThreadEntryFn()
{
    mpManager->ReceiveEvents(*this);
    return 0;
}
