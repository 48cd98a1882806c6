// The render cameras of the two screens whose game cameras are fully
// active: what distance-driven effects (web detail, decal slot reuse)
// measure against.
#pragma once

#include <cstdint>

#include "Engine/Graphics/GRScreens.h"

class GRCameraBC;

class GRActiveCameras {
public:
    static constexpr unsigned kMax = 2;

    GRActiveCameras();

    unsigned GetCount() const { return muiCount; }
    const GRCameraBC* Get(unsigned index) const { return mapCameras[index]; }

private:
    const GRCameraBC* mapCameras[kMax] = {};
    unsigned muiCount = 0;
};
