// The emotion system's shared record: the emotion score the player manager
// keeps, the hero's current activity class, and what the emotion channels
// suggest from them each frame (the additive run animation, the breathing
// sound, the camera's tilt and sway, whether and how passers-by may react).
// Each member has one writer; everyone else reads it.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"

struct EmotionMatrixData {
    // 0 for a hurt, stressed hero to 1 for a calm, healthy one.
    static inline float sfEmotionScore = 0.5f;
    // The hero's activity class, written by the hero.
    static inline uint8_t sActionCurrent = 0;
    // Radians.
    static inline float sfCameraTiltAngle = 0.0f;
    static inline BXVector3 svCameraBanking;
    // 0, 1 or 2.
    static inline uint8_t sAnimTypeWanted = 0;
    static inline float sfAnimAdditiveRunDelay = 0.0f;
    // 0 to 3.
    static inline uint8_t sSFXBreathTypeSuggested = 0;
    // 5 x the distance from the active camera to the hero.
    static inline float sfSFXBreathDistanceRatio = 0.0f;
    static inline float sfNPCTimeSinceLastReaction = 0.0f;
    static inline bool sbNPCIsReactionAllowed = false;
    // 0, 1 or 2.
    static inline uint32_t sNPCReaction = 0;
};
