// The cached layer of the 3D-object shadow manager: a shadow's view,
// orthographic projection and texture projection with their planes, and the
// refresh of its cache of world triangles.
#pragma once

#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/Shadows/3ds/GR3dObjShadowsMgrImp.h"

class GR3dObjCachedShadowsMgrBC : public GR3dObjShadowsMgrImp {
public:
    // The second level of a cache covers the shadow's sphere grown this much.
    static constexpr float kCacheGrowth = 2.0f;

    using GR3dObjShadowsMgrBC::SetupShadowMatrices;
    // The shadow's matrices, then its cache refreshed around the target.
    void SetupShadowMatrices(GO3dObj* object, GR3dObjShadowCasterInfos* infos);
    static void ComputeViewAndProjMatrices(const BUSphere& sphere, const BUVector3& eye, const BUVector3& up,
                                           float depth, GR3dObjShadowCasterInfos* infos);
    // The box |x| <= half, |y| <= half, near <= z <= far of the frame whose
    // rows are right, up, forward and position, as six outward planes: far,
    // near, left, right, bottom, top.
    static void ComputeClippingPlanes(float half, float near, float far, const BUMatrix& frame, BUPlane* planes);
};
