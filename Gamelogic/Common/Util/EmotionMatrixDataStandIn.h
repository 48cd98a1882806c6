// Stand-in: the emotion system's shared hero data, until its own work lands:
// the idle animation type it wants, the hero's current action, and the
// camera's sway offset and tilt angle (radians), which stay zero; and the
// emotion score (0 to 1) that the player manager keeps.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"

struct EmotionMatrixData {
    static uint8_t sAnimTypeWanted;
    static uint8_t sActionCurrent;
    static inline BXVector3 svCameraBanking;
    static inline float sfCameraTiltAngle = 0.0f;
    static inline float sfEmotionScore = 0.5f;
};
