#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

// A cloth's construction record: a grid between four corners.
struct SBClothParams {
    // Pinned corners, then one diagonal per cell.
    static constexpr uint32_t kPinFirstRowFirstColumn = 0x1;
    static constexpr uint32_t kPinLastRowFirstColumn = 0x2;
    static constexpr uint32_t kPinFirstRowLastColumn = 0x4;
    static constexpr uint32_t kPinLastRowLastColumn = 0x8;
    static constexpr uint32_t kDiagonals = 0x10;

    BUVector3 mP00;
    BUVector3 mP10;
    BUVector3 mP01;
    BUVector3 mP11;
    uint32_t muiFlags;
    uint32_t muiInnerColumns;
    uint32_t muiInnerRows;
    // Particles this many links apart are linked too (above 1).
    uint32_t muiBendingDistance;
};
