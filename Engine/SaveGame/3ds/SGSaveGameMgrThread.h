// The save thread: runs the save-game manager's jobs, one per release of
// its job semaphore, until the quit job stops it.
#pragma once

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"

class SGSaveGameMgrImp;

class SGSaveGameMgrThread : public BUThreadImp {
public:
    static constexpr int kPriority = 10;
    static constexpr unsigned kStackSize = 32 * 1024;

    explicit SGSaveGameMgrThread(SGSaveGameMgrImp* manager) : mpManager(manager) {}

    int MainThreadEntryFn() override;

private:
    SGSaveGameMgrImp* mpManager;
};
