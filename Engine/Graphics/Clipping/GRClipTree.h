// The clip tree as the visibility manager uses it: the broad phase of a
// camera over the current tree and the one being drained.
#pragma once

#include "Engine/Graphics/Clipping/3ds/GRClipTreeImp.h"

class GRClipTree : public GRClipTreeImp {
public:
    // A null work data means the camera's own.
    void BroadPhase(GRPrecalcClipCam* cam, GRClipCamWorkData* work);
};
