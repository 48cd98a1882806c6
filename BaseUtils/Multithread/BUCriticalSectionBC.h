// Portable face of the engine's critical section.
#pragma once

class BUCriticalSectionBC {
public:
    BUCriticalSectionBC() = default;
    virtual ~BUCriticalSectionBC() = default;
    BUCriticalSectionBC(const BUCriticalSectionBC&) = delete;
    BUCriticalSectionBC& operator=(const BUCriticalSectionBC&) = delete;
};
