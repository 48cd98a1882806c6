// The light-shadow manager the graphics manager owns.
#pragma once

#include "Engine/Graphics/Shadows/GRLightShadowsMgrBC.h"

class GRLightShadowsMgr : public GRLightShadowsMgrBC {};

// The graphics manager's, reached by lights and objects as they register.
extern GRLightShadowsMgr* gpLightShadowsMgr;
