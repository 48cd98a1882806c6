// The light grid as the engine uses it: the ambient cube at a point.
#pragma once

#include "Engine/Graphics/Lights/3ds/GRLightGridImp.h"

class GRLightGrid : public GRLightGridImp {
public:
    // 1 and the six face colours when the grid holds the position, else 0.
    int GetCubeLighting(const BUVector3& position, BUVector3* faces) const;
};
