// Matrix arithmetic of the platform math library.
#pragma once

namespace nn::math {

// A 4x4 matrix of floats, row-major: m[row][column].
struct MTX44 {
    float m[4][4];
};

// pOut = p1 x p2 (row i of the result is row i of p1 times p2). pOut may
// be p1 or p2. Returns pOut.
MTX44* MTX44Mult(MTX44* pOut, const MTX44* p1, const MTX44* p2);

} // namespace nn::math
