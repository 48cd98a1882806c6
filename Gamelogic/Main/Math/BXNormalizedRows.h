// An orientation with each of its three rows scaled to length 1 (the frame
// handed to the cameras with a play-and-move).
#pragma once

#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

inline BXMatrix3 BXNormalizedRows(const BXMatrix3& orientation)
{
    BXMatrix3 rows;
    for (int row = 0; row < 3; ++row) {
        BXVector3 axis = orientation.GetRow(row);
        axis.Normalize();
        rows.SetRow(row, axis);
    }
    return rows;
}
