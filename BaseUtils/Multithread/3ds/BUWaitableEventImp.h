// Manual-reset event over the system's light event, created not signalled.
#pragma once

#include <nn/os.h>

#include "BaseUtils/Multithread/BUWaitableEventBC.h"

class BUWaitableEventImp : public BUWaitableEventBC {
public:
    BUWaitableEventImp() : mEvent(true) {}

    void Signal() { mEvent.Signal(); }
    void Clear() { mEvent.Clear(); }
    // Returns at once while the event is signalled.
    void Wait() { mEvent.Wait(); }
    // Whether the event is signalled, without waiting.
    bool TryWait() { return mEvent.TryWait(); }

private:
    nn::os::LightEvent mEvent;
};
