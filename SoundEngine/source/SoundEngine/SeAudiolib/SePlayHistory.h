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

// Whether a level plays continuously; levels past the array never do.
inline bool SeIsContinuousLevel(const PlayHistory& history, uint32_t level)
{
    return level < SeCntrHistArray::kMaxDepth && ((history.arrayIsContinuous >> level) & 1u) != 0;
}

// Drops the top levels while the top one is not continuous; the levels
// past the array, never continuous, go at once.
inline void SeTrimHistory(PlayHistory& history)
{
    uint32_t& size = history.HistArray.uiArraySize;
    if (size > SeCntrHistArray::kMaxDepth)
        size = SeCntrHistArray::kMaxDepth;
    while (size > 0 && !SeIsContinuousLevel(history, size - 1))
        --size;
}

// Leaves the top level, and the step levels below it.
inline void SeDropHistoryLevel(PlayHistory& history)
{
    if (history.HistArray.uiArraySize > 0)
        --history.HistArray.uiArraySize;
    SeTrimHistory(history);
}

// The position played at the top level, when that level is recorded.
inline void SeSetTopLevel(PlayHistory& history, uint16_t position)
{
    const uint32_t size = history.HistArray.uiArraySize;
    if (size > 0 && size - 1 < SeCntrHistArray::kMaxDepth)
        history.HistArray.aCntrHist[size - 1] = position;
}
