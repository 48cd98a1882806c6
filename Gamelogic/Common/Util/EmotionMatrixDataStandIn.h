// Stand-in: the emotion system's shared hero data, until its own work lands:
// the idle animation type it wants and the hero's current action.
#pragma once

#include <cstdint>

struct EmotionMatrixData {
    static uint8_t sAnimTypeWanted;
    static uint8_t sActionCurrent;
};
