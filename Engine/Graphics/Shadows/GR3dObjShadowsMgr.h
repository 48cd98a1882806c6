// The 3D-object shadow manager the graphics manager owns, with the frame's
// shadow set-up: per camera of both screens' draw lists, the objects whose
// shadow it sees, each set up once a frame, faded by LOD and distance and
// listed in the camera; then the frame's shadow textures.
#pragma once

#include "Engine/Graphics/Shadows/GR3dObjCachedShadowsMgrBC.h"

class GRMainCamera;
class MMBuffer;

class GR3dObjShadowsMgr : public GR3dObjCachedShadowsMgrBC {
public:
    // Most cameras a frame draws: both screens' lists.
    static constexpr unsigned kMaxCameras = 32;

    // Lists go into buffer (the frame's scratch).
    void Setup3dObjShadows(MMBuffer* buffer);
    // One camera's list; false when its render index has no shadow data.
    bool SetupCamera(GRMainCamera* camera, int renderIndex, MMBuffer* buffer);
    // 1 up to the fade start, 0 at the maximum distance, linear between.
    static float DistanceFade(const GOShadowSourceParams& params, float distance);
};

// The graphics manager's, reached by lights and objects as they register.
extern GR3dObjShadowsMgr* gp3dObjShadowsMgr;
