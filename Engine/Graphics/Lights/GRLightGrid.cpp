/*
 * Computes the ambient cube at a world position. GetCubeLighting moves the position into grid
 * space, BlendAxis picks two cells and their weights on each axis, and the loops add up the eight
 * combinations read with ReadSample. When the result is 0 the caller's faces are left untouched.
 */
#include "Engine/Graphics/Lights/GRLightGrid.h"

#include "BaseUtils/Math/BUMathConstants.h"
#include <algorithm>

namespace {

float Axis(const BUVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// One axis of the blend: the own cell and its neighbour towards the
// sample point, with their weights.
struct AxisBlend {
    uint32_t cells[2];
    float weights[2];
};

AxisBlend BlendAxis(float c, uint32_t count)
{
    // A point on the far face has c = count: it reads the border cell.
    const uint32_t own = std::min(uint32_t(c), count - 1);
    const float f = c - float(own);
    // For c = 2.3 the neighbour is cell 1, with weights 0.8 and 0.2. Signed arithmetic lets cell 0
    // step to -1 and be clamped back, so at the border both weights fall on the same cell.
    const int64_t towards = f < BUMath::kHalf ? int64_t(own) - 1 : int64_t(own) + 1;
    const uint32_t neighbour = uint32_t(std::clamp<int64_t>(towards, 0, int64_t(count) - 1));
    const float offset = std::abs(BUMath::kHalf - f);
    return {{own, neighbour}, {1.0f - offset, offset}};
}

} // namespace

int GRLightGrid::GetCubeLighting(const BUVector3& position, BUVector3* faces) const
{
    if (!HasData())
        return 0;
    const float(&m)[4][4] = mHeader.mafWorldToGrid;
    float grid[4];
    for (int column = 0; column < 4; ++column)
        grid[column] = position.x * m[0][column] + position.y * m[1][column] + position.z * m[2][column] + m[3][column];
    AxisBlend blend[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float g = grid[axis] / grid[3];
        // The negated form also rejects NaN, and BlendAxis never has to convert a negative value
        // to unsigned.
        if (!(g >= 0.0f && g <= mHeader.mafExtent[axis]))
            return 0;
        blend[axis] = BlendAxis(g / Axis(mCellSize, axis), CellCount(axis));
    }
    for (uint32_t face = 0; face < kFaces; ++face)
        faces[face] = BUVector3(0.0f, 0.0f, 0.0f);
    const uint32_t countX = CellCount(0);
    for (int iy = 0; iy < 2; ++iy)
        for (int iz = 0; iz < 2; ++iz)
            for (int ix = 0; ix < 2; ++ix) {
                const float weight = blend[0].weights[ix] * blend[1].weights[iy] * blend[2].weights[iz] *
                                     mHeader.mfIntensityScale;
                // Cells run along x, then z, then y, the order ReadSample's layers assume. With 4
                // cells in x and 2 in z, cell x 1, y 2, z 1 is 1 + 4 + 16 = 21.
                const uint32_t cell = blend[0].cells[ix] + blend[2].cells[iz] * countX +
                                      blend[1].cells[iy] * countX * CellCount(2);
                for (uint32_t face = 0; face < kFaces; ++face)
                    faces[face] += ReadSample(cell, face) * weight;
            }
    return 1;
}
