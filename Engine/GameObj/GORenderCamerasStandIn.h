// Stand-in: the render cameras of the camera manager as game objects read
// them, until visibility lands: at most two slots, each a position and a
// field of view; the first empty slot ends the list.
#pragma once

#include "BaseUtils/Math/BUVector3.h"

class GORenderCamerasStandIn {
public:
    static constexpr unsigned kSlotCount = 2;

    static void SetCamera(unsigned slot, const BUVector3& position, float fieldOfView);
    static void ClearAll();
    // False for an empty or out-of-range slot.
    static bool GetCamera(unsigned slot, BUVector3& position, float& fieldOfView);
};
