/*
 * Multiplies two 4 x 4 matrices, rows of p1 by columns of p2.
 */
#include "nn/math.h"

namespace nn::math {

MTX44* MTX44Mult(MTX44* pOut, const MTX44* p1, const MTX44* p2)
{
    // Built in a local, so pOut may be p1 or p2.
    MTX44 result;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            result.m[row][col] = p1->m[row][0] * p2->m[0][col] + p1->m[row][1] * p2->m[1][col] +
                                 p1->m[row][2] * p2->m[2][col] + p1->m[row][3] * p2->m[3][col];
        }
    }
    *pOut = result;
    return pOut;
}

} // namespace nn::math
