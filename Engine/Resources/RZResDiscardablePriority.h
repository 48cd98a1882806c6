// Priorities of discardable-data requests, 0 the least urgent, and their
// mapping from a package's loading priority.
#pragma once

#include "Engine/Package/PKLoadingPriorities.h"

enum RZResDiscardablePriority_e : unsigned int {
    RZ_DISCARDABLE_PRIORITY_LOWEST = 0,
    RZ_DISCARDABLE_PRIORITY_LOW = 1,
    RZ_DISCARDABLE_PRIORITY_HIGH = 2,
    RZ_DISCARDABLE_PRIORITY_HIGHEST = 3,
    RZ_DISCARDABLE_PRIORITY_COUNT = 4,
};

// Loading priority 0 (most urgent) to 3 gives 3 to 0; any other value gives 1.
inline RZResDiscardablePriority_e LoadingPriorityToResDiscardablePriority(LoadingPriorities_e priority)
{
    switch (static_cast<unsigned int>(priority)) {
    case 0:
        return RZ_DISCARDABLE_PRIORITY_HIGHEST;
    case 1:
        return RZ_DISCARDABLE_PRIORITY_HIGH;
    case 3:
        return RZ_DISCARDABLE_PRIORITY_LOWEST;
    default:
        return RZ_DISCARDABLE_PRIORITY_LOW;
    }
}
