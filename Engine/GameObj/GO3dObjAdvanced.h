// What only some 3D objects need, created on demand: soft-body
// interpolation, two distances, the projected shadow (its clip entry, the
// fades of its two LODs, its caster record), the next member of the
// object's shadow group and the screen-space UV transform.
#pragma once

#include <cfloat>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GO3dObjShadow.h"

class GO3dObj;
struct GR3dObjShadowCasterInfos;
struct GRProjShadowCache;
struct GO3dObjScreenUVTransform;

class GO3dObjAdvanced {
    BU_DECLARE_POOL(GO3dObjAdvanced, 16)

public:
    static constexpr unsigned kShadowLods = 2;

    GO3dObjAdvanced() = default;
    ~GO3dObjAdvanced();
    GO3dObjAdvanced(const GO3dObjAdvanced&) = delete;
    GO3dObjAdvanced& operator=(const GO3dObjAdvanced&) = delete;

    // Serialises the creation of any object's record.
    static BUCriticalSection sStaticAdvancedCritical;

    float softBodyInterpolation = 1.0f;
    float distances[2] = {FLT_MAX, FLT_MAX};
    GO3dObjShadow shadow;
    GO3dObj* shadowGroupNext = nullptr;
    ShadowLODInfo shadowLods[kShadowLods];
    // Created with the shadow's first bounding volume.
    GR3dObjShadowCasterInfos* casterInfos = nullptr;
    // The world triangles under the shadow, created zeroed on first use.
    GRProjShadowCache* shadowCache = nullptr;
    // Created by the first screen-space UV transform set.
    GO3dObjScreenUVTransform* screenUVTransform = nullptr;
};
