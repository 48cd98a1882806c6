// The 4x4 float matrix that a parameter-block array may carry.
#pragma once

#include "BaseUtils/Containers/BUPool.h"

class GLParamBlockTransform {
    BU_DECLARE_POOL(GLParamBlockTransform, 16)

public:
    float mfMatrix[4][4] = {};
};
static_assert(sizeof(GLParamBlockTransform) == 64);
