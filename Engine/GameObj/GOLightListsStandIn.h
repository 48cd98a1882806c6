// Stand-in: the list of lights that light the HUD's 3D windows, which lights
// join while registered, until the HUD takes it.
#pragma once

#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"

class GOLight;

class GOLightListsStandIn {
public:
    enum List : unsigned { kHudLights = 0, kListCount = 1 };

    static void Add(List list, GOLight* light);
    // Removal swaps the last entry into the light's place; a light that is
    // not in the list is left alone.
    static void Remove(List list, GOLight* light);
    static bool Contains(List list, const GOLight* light);
    static unsigned GetCount(List list);
};
