// Stand-in: what the logic base classes hand to game audio and to the
// animation events, until those land: the volume manager's cue-start
// handler (does nothing) and the animation-event check for effects and
// sounds (handles nothing).
#pragma once

#include <cstdint>

class BaseObject;

class BaseLogicStandIn {
public:
    static void HandleCueStart(void* soundStart);
    static bool CheckAnimEventForFxAndSound(BaseObject* object, uint32_t id, void* data);
};
