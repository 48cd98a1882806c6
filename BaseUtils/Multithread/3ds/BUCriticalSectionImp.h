// Critical section over the system's re-entrant lock: the owning thread may
// enter again, and each Enter needs a Leave.
#pragma once

#include <nn/os.h>

#include "BaseUtils/Multithread/BUCriticalSectionBC.h"

class BUCriticalSectionImp : public BUCriticalSectionBC {
public:
    BUCriticalSectionImp() { mCS.Initialize(); }
    ~BUCriticalSectionImp() override { mCS.Finalize(); }

    void Enter() { mCS.Enter(); }
    void Leave() { mCS.Leave(); }
    // False at once when another thread holds the lock.
    bool TryEnter() { return mCS.TryEnter(); }

private:
    nn::os::CriticalSection mCS;
};
