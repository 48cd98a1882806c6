// Stand-in: the lists that lights join while registered, until the HUD and
// the shadow systems take them: the HUD's lit 3D windows, the light-shadow
// lights, and the lights that orient the shadows of 3D objects.
#pragma once

#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"

class GOLight;

class GOLightListsStandIn {
public:
    enum List : unsigned { kHudLights = 0, kLightShadows = 1, k3dObjShadows = 2, kListCount = 3 };

    static void Add(List list, GOLight* light);
    // Removal swaps the last entry into the light's place; a light that is
    // not in the list is left alone.
    static void Remove(List list, GOLight* light);
    static bool Contains(List list, const GOLight* light);
    static unsigned GetCount(List list);
};
