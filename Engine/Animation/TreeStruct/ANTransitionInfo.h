// What a cue hands over when its slot moves to another cue: the cue
// resource (with its reference), the slot and the sync source it follows.
#pragma once

class ANAnimCue;
class ANAnimSlot;
class RZResource;

struct ANTransitionInfo {
    RZResource* mpCueResource = nullptr;
    ANAnimSlot* mpSlot = nullptr;
    ANAnimCue* mpSyncSource = nullptr;
};
