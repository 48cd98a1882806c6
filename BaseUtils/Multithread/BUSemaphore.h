// The engine's counting semaphore (initial count 0, maximum 32767 unless
// given): Release on one side, WaitFor on the other.
#pragma once

#include "BaseUtils/Multithread/3ds/BUSemaphoreImp.h"

class BUSemaphore : public BUSemaphoreImp {
public:
    using BUSemaphoreImp::BUSemaphoreImp;
};
