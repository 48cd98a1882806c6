// The pass-by manager's second thread: waits for the system's
// message-received event and has the manager tell game logic.
#pragma once

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"

class GEStreetPassMgr;

class GEReceiveEventThread : public BUThreadImp {
public:
    static constexpr int kPriority = 19;
    static constexpr unsigned kStackSize = 32 * 1024;

    explicit GEReceiveEventThread(GEStreetPassMgr* manager) : mpManager(manager) {}

    int MainThreadEntryFn() override;

private:
    GEStreetPassMgr* mpManager;
};
