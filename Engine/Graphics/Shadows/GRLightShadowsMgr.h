// The light-shadow manager the graphics manager owns, with the receiver
// pass that draws each light's shadow on the world.
#pragma once

#include "Engine/Graphics/Shadows/GRLightShadowsMgrBC.h"

class GRCamera;

class GRLightShadowsMgr : public GRLightShadowsMgrBC {
public:
    // The shadows drawn this frame of the lights the camera sees; render
    // indices other than 0 and 1 have no shadow strength and draw nothing.
    void RenderShadowReceivers(GRCamera* camera);
};

// The graphics manager's, reached by lights and objects as they register.
extern GRLightShadowsMgr* gpLightShadowsMgr;
