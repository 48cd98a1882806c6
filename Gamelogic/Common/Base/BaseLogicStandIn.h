// Stand-in: what the logic base classes hand to game audio, until it lands:
// the volume manager's cue-start handler (does nothing).
#pragma once

class BaseLogicStandIn {
public:
    static void HandleCueStart(void* soundStart);
};
