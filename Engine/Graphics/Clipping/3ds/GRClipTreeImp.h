// Platform part of the clip tree: the narrow phase, which tests the entries
// of the nodes the broad phase left in doubt and collects what each camera
// sees.
#pragma once

#include "Engine/Graphics/Clipping/GRClipTreeBC.h"

class GRClipTreeImp : public GRClipTreeBC {
public:
    void NarrowPhase(GRClipCam* cam);

protected:
    void ProcessPartiallyVisibleNodes(GRPrecalcClipCam& cam, GRClipCamWorkData& work, uint32_t* hidden);
};
