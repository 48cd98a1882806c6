// Platform part of the 3D-object shadow manager: the shadow textures of the
// frame drawn from the cameras' shadow lists, and the receivers: the cached
// world triangles under each shadow drawn with it.
#pragma once

#include <cstdint>

#include "Engine/Graphics/Shadows/GR3dObjShadowsMgrBC.h"

class GRCamera;
class GRMainCamera;

class GR3dObjShadowsMgrImp : public GR3dObjShadowsMgrBC {
public:
    // Size classes by camera distance, the textures of this frame's parity
    // trimmed to what is needed, then one texture drawn per shadow.
    void GenerateRenderedShadows(GRMainCamera** cameras, unsigned int count);
    // One object's shadow on the world; render indices other than 0 and 1
    // have no shadow data and draw nothing.
    void ProjectInEnv(GO3dObj* object, unsigned int renderIndex, GRProjShadowCache* cache);
    // The receiver pass of a camera: every shadow of its list.
    void RenderShadowReceivers(GRCamera* camera);
    // The size class of a distance: 0 up to the first threshold, ..., 4
    // beyond the fourth.
    static uint32_t SizeClassOf(const GOShadowSourceParams& params, float distance);
};
