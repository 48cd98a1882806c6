// Where a play stands in nested containers: the position played at each
// level, and which levels play continuously.
#pragma once

#include <cstdint>

struct SeCntrHistArray {
    static constexpr uint32_t kMaxDepth = 32;
    uint32_t uiArraySize;
    uint16_t aCntrHist[kMaxDepth];
};

struct PlayHistory {
    SeCntrHistArray HistArray;
    // One bit per level: the level plays continuously.
    uint32_t arrayIsContinuous;
};
