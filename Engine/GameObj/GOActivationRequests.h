// The activation and deactivation requests queued for the next fixed point
// of the frame. Requests may come from any thread: one lock guards the
// queue, and processing swaps it for a second one, so a request pushed
// while the queue is being processed waits for the next processing instead
// of being lost. The queue grows as needed.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"

class GOGameObj;

class GOActivationRequests {
public:
    // Kinds: activate; deactivate passing true to Unregister; any other
    // value deactivates passing false.
    static constexpr unsigned kActivate = 1;
    static constexpr unsigned kDeactivateUnregister = 2;
    static constexpr unsigned kInitialCapacity = 1024;

    GOActivationRequests();

    // A duplicate of the object's pending request is dropped; an opposite
    // request cancels the earlier one.
    void Push(GOGameObj* object, unsigned int kind);
    void Process();
    // Forgets the requests of an object that is going away.
    void Remove(const GOGameObj* object);
    unsigned GetCount();

private:
    struct Request {
        GOGameObj* object;
        unsigned int kind;
    };

    // Guards the queue and the objects' pending flags.
    BUCriticalSection mLock;
    std::vector<Request> mQueue;
    std::vector<Request> mProcessing;
};
