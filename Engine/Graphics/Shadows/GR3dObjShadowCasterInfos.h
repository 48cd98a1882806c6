// One projected shadow of a 3D object: its view and orthographic projection
// (the box the shadow falls into, with its six planes), the texture
// projection the receivers and the caches use (clip space: the receivers and
// the caches apply the 0.5 scale and offset themselves) with its planes, the
// strength per render-camera index, the rendered shadow texture, the blend
// between the shadow source's own texture and the rendered shadow, and the
// frame stamps and sizes the shadow managers keep. The shadow managers fill
// it; 3D objects take one from its pool.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Math/BUVector3.h"

struct CMTextureHeader3DS;

struct GR3dObjShadowCasterInfos {
    BU_DECLARE_POOL(GR3dObjShadowCasterInfos, 32)

public:
    static constexpr unsigned kRenderIndices = 2;
    static constexpr unsigned kPlanes = 6;
    static constexpr uint32_t kNoStamp = 0xFFFFFFFFu;

    static constexpr unsigned kProjection = 0, kView = 1;

    // World to the shadow's clip box, rows as vectors, and its two factors
    // (projection, then view) for the caster draw.
    BUMatrix mViewProj;
    BUMatrix maProjView[2];
    BUPlane maViewProjPlanes[kPlanes];
    // World to shadow clip space, rows as vectors.
    BUMatrix mTextureProj;
    BUPlane maTextureProjPlanes[kPlanes];
    BUVector3 mShadowDirection = BUVector3(0.0f, -1.0f, 0.0f);
    float mafIntensity[kRenderIndices] = {};
    uint32_t muiSetupStamp = kNoStamp;
    // radius / (radius + shadow length).
    float mfRadiusRatio = 0.0f;
    const CMTextureHeader3DS* mpRenderedHeader = nullptr;
    uint32_t muiRenderedAddress = 0; // physical
    uint32_t muiRenderStamp = kNoStamp;
    uint32_t muiSizeClass = 0;
    float mfShadowLength = 0.0f;
    // The source's ratio numerator / shadow length.
    float mfRatio = 0.0f;
    float mfLodFade = 0.0f;
    // 1.0 and more: the rendered shadow only; 0: the source texture only.
    float mfBlend = 1.0f;
};
