// Portable face of the engine's counting semaphore.
#pragma once

class BUSemaphoreBC {
public:
    BUSemaphoreBC() = default;
    virtual ~BUSemaphoreBC() = default;
    BUSemaphoreBC(const BUSemaphoreBC&) = delete;
    BUSemaphoreBC& operator=(const BUSemaphoreBC&) = delete;
};
