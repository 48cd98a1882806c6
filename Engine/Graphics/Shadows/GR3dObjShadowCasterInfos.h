// One projected shadow of a 3D object as its receivers draw it: the
// projection into the shadow texture, the strength per render-camera index,
// the rendered shadow texture and the blend between the shadow source's own
// texture and the rendered shadow, and the direction the object's shadow
// box is built along (down until a light orients it). The shadow managers
// fill it; 3D objects take one from its pool.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"

struct CMTextureHeader3DS;

struct GR3dObjShadowCasterInfos {
    BU_DECLARE_POOL(GR3dObjShadowCasterInfos, 32)

public:
    static constexpr unsigned kRenderIndices = 2;

    // World to shadow clip space, rows as vectors.
    BUMatrix mTextureProj;
    float mafIntensity[kRenderIndices] = {};
    const CMTextureHeader3DS* mpRenderedHeader = nullptr;
    uint32_t muiRenderedAddress = 0; // physical
    // 1.0 and more: the rendered shadow only; 0: the source texture only.
    float mfBlend = 1.0f;
    BUVector3 mShadowDirection = BUVector3(0.0f, -1.0f, 0.0f);
};
