// Platform part of the light-grid manager: nothing of its own on this platform.
#pragma once

#include "Engine/Graphics/Lights/GRLightGridsMgrBC.h"

class GRLightGridsMgrImp : public GRLightGridsMgrBC {};

// The manager of the running engine; null while there is none.
extern GRLightGridsMgrImp* gpLightGridsMgr;
