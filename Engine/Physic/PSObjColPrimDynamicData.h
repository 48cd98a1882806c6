// The per-step world data of an object collision primitive that the broad
// phase reads: its world matrix and its world box.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUMatrix.h"

class PSObjColPrimDynamicData {
    BU_DECLARE_POOL(PSObjColPrimDynamicData, 16)

public:
    PSObjColPrimDynamicData() { worldTransform.SetIdentity(); }

    BUMatrix worldTransform;
    BUVector3 aabbMin{0.0f, 0.0f, 0.0f};
    BUVector3 aabbMax{0.0f, 0.0f, 0.0f};
};
