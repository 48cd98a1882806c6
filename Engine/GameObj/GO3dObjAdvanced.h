// What only some 3D objects need, created on demand: soft-body
// interpolation, two distances, the projected shadow's clip entry and the
// next member of the object's shadow group.
#pragma once

#include <cfloat>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"

class GO3dObj;
struct GRClipEntry;

class GO3dObjAdvanced {
    BU_DECLARE_POOL(GO3dObjAdvanced, 16)

public:
    struct Shadow {
        GRClipEntry* entry = nullptr;
        uint32_t mask = 15;
        GO3dObj* owner = nullptr;
    };

    // Serialises the creation of any object's record.
    static BUCriticalSection sStaticAdvancedCritical;

    float softBodyInterpolation = 1.0f;
    float distances[2] = {FLT_MAX, FLT_MAX};
    Shadow shadow;
    GO3dObj* shadowGroupNext = nullptr;
};
