// The engine's critical section: re-entrant, with try-enter.
//
//   BUCriticalSection cs;
//   cs.Enter(); ... cs.Leave();
#pragma once

#include "BaseUtils/Multithread/3ds/BUCriticalSectionImp.h"

class BUCriticalSection : public BUCriticalSectionImp {
public:
    BUCriticalSection() = default;
};
