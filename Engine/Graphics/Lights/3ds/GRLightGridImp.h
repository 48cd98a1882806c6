// Platform part of a light grid: nothing of its own on this platform.
#pragma once

#include "Engine/Graphics/Lights/GRLightGridBC.h"

class GRLightGridImp : public GRLightGridBC {};
