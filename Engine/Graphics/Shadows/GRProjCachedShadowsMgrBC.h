// The cached layer of the projected-shadow managers: each frame a shadow's
// cache is checked against where the shadow now is (and against the world
// octrees it was built from) and whatever became invalid is rebuilt.
#pragma once

#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Math/BUSphere.h"
#include "Engine/Graphics/Shadows/3ds/GRProjShadowsMgrImp.h"

class GRProjCachedShadowsMgrBC : public GRProjShadowsMgrImp {
public:
    // Verifications after which the second level is rebuilt anyway.
    static constexpr uint16_t kMaxAge = 1000;
    // The first level's sphere is this much larger than the shadow's.
    static constexpr float kL1Margin = 1.01f;
    // Facing the light: signed area in texture space at most this.
    static constexpr float kFacingArea = -1e-6f;
    static constexpr float kMinNormalLengthSq = 1e-6f;
    // Triangles closer to parallel with the shadow direction are dropped.
    static constexpr float kMinFacingCos = 0.25f;

    void ProcessCache(GRProjShadowCache* cache, const BUSphere& sphere, const GR3dObjShadowCasterInfos* infos,
                      float factor);
    // At most once per graphics frame: drops the levels the shadow has
    // outgrown; the second level's new sphere is the shadow's grown by factor.
    void VerifyCache(GRProjShadowCache* cache, const BUSphere& sphere, float factor);
    // Whether the triangle can carry the shadow; facing tells whether it
    // faces the light.
    static bool IsTriangleValid(const GRProjShadowCacheL2Vtx* a, const GRProjShadowCacheL2Vtx* b,
                                const GRProjShadowCacheL2Vtx* c, bool twoSided, const BUVector3& direction,
                                bool* facing);
    void DebugDrawFrustum(BUPlane*) {}
};
