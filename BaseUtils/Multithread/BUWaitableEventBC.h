// Portable face of the engine's waitable event.
#pragma once

class BUWaitableEventBC {
public:
    BUWaitableEventBC() = default;
    virtual ~BUWaitableEventBC() = default;
    BUWaitableEventBC(const BUWaitableEventBC&) = delete;
    BUWaitableEventBC& operator=(const BUWaitableEventBC&) = delete;
};
