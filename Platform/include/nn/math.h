// Matrix arithmetic of the platform math library.
#pragma once

namespace nn::math {

// A 4x4 matrix of floats, row-major: m[row][column].
struct MTX44 {
    float m[4][4];
};

// A 3x4 matrix of floats, row-major: a view transform whose fourth
// column is the translation (column vectors: p' = M * (p, 1)).
struct MTX34 {
    float m[3][4];
};

struct VEC3 {
    float x;
    float y;
    float z;
};

// How a projection is turned for a screen mounted on its side.
enum PivotDirection {
    PIVOT_NONE = 0,
    PIVOT_UPSIDE_TO_TOP = 1, // a quarter turn: the picture's top goes to the panel's top edge
};

// pOut = p1 x p2 (row i of the result is row i of p1 times p2). pOut may
// be p1 or p2. Returns pOut.
MTX44* MTX44Mult(MTX44* pOut, const MTX44* p1, const MTX44* p2);

} // namespace nn::math
