// A queued transition of the transition screen: the request plus whether
// its covered and ended events have been reported.
#pragma once

#include "Gamelogic/Common/HUD/HUDTransitionScreenData.h"

class HUDTransitionScreenWorkData : public HUDTransitionScreenData {
public:
    void Reset() override
    {
        HUDTransitionScreenData::Reset();
        mbCovered = false;
        mbEnded = false;
    }

    bool mbCovered = false;
    bool mbEnded = false;
};
