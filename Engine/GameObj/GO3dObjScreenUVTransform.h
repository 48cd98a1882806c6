// A 3D object's screen-space UV transform: the matrix game code set, and
// per screen the six factors the renderer reads, refreshed each update for
// the screen's aspect.
#pragma once

#include "BaseUtils/Math/BUMatrix.h"

struct GO3dObjScreenUVTransform {
    static constexpr unsigned kScreens = 2;
    static constexpr unsigned kFactors = 6;

    // r0..r5 of the matrix for a screen of that width / height.
    static void ComputeFactors(const BUMatrix& m, float aspect, float (&out)[kFactors]);

    BUMatrix matrix;
    float factors[kScreens][kFactors] = {};
};
