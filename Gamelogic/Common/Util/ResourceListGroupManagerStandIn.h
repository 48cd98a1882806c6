// Stand-in: the resource-list group manager, until the game-flow work lands.
// It records the group descriptions it is given.
#pragma once

#include <cstdint>

struct BaseArgs;

class ResourceListGroupManagerStandIn {
public:
    static void SetResourceListGroups(const BaseArgs& groups)
    {
        smpLastGroups = &groups;
        ++smuiSetCount;
    }

    static void Reset()
    {
        smpLastGroups = nullptr;
        smuiSetCount = 0;
    }

    static inline const BaseArgs* smpLastGroups = nullptr;
    static inline uint32_t smuiSetCount = 0;
};
