// Platform part of the visibility manager: the clip of every clip camera,
// once per rendered frame on the main thread, after the render-camera
// manager has filled them.
#pragma once

#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"

class GRClippingMgrImp : public GRClippingMgrBC {
public:
    void Clip();
};
