// The light grids of the active packages, in two lists: grids whose ambient
// cubes add up wherever they contain a point, and fallback grids used only
// where none of the first list does. Main thread only.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class GRLightGrid;

class GRLightGridsMgrBC {
public:
    // 0 for a null grid or one already in either list, else 1.
    int AddLightGrid(GRLightGrid* grid);
    // 0 when the grid is in neither list.
    int RemoveLightGrid(GRLightGrid* grid);
    // The sum of the cubes at the position of the enabled grids whose
    // environment is drawn for a camera of the mask; black outside all.
    void GetInterpolatedCube(const BUVector3& position, unsigned int mask, BUVector3* faces) const;
    // Adds the cubes of one list; returns how many grids contributed.
    unsigned InternalInterpolateCube(GRLightGrid* first, const BUVector3& position, unsigned int mask,
                                     BUVector3* faces) const;

    GRLightGrid* GetFirst(bool secondList) const { return secondList ? mpSecondList : mpFirstList; }

private:
    GRLightGrid* mpFirstList = nullptr;
    GRLightGrid* mpSecondList = nullptr;
};
