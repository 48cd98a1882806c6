// Stand-in: the web-rush ghost manager's lists of interactive objects, one
// per loaded package, until hero web rush lands. Tests fill the lists.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class WebRushGhostManagerStandIn {
public:
    static constexpr uint32_t kListCount = 4;
    static constexpr uint32_t kListCapacity = 16;

    struct InteractiveObject {
        GameObjHandle mhObject = kNoGameObjHandle;
        uint32_t muiKind = 0;
        uint32_t muiFlags = 0;
    };

    struct InteractiveObjectList {
        // Whether the list's package is activated.
        bool mbPackageActive = false;
        uint32_t muiCount = 0;
        InteractiveObject maObjects[kListCapacity];
    };

    static const InteractiveObjectList* GetInteractiveObjects() { return Lists(); }
    static InteractiveObjectList& GetList(uint32_t list) { return Lists()[list]; }

    // Ignored when the list is full.
    static void AddObject(uint32_t list, const InteractiveObject& object)
    {
        InteractiveObjectList& target = Lists()[list];
        if (target.muiCount < kListCapacity)
            target.maObjects[target.muiCount++] = object;
    }

    static void Reset()
    {
        for (uint32_t i = 0; i < kListCount; ++i)
            Lists()[i] = InteractiveObjectList();
    }

private:
    static InteractiveObjectList* Lists()
    {
        static InteractiveObjectList lists[kListCount];
        return lists;
    }
};
