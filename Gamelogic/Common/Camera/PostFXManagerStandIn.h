// Stand-in for the post-effects manager until it exists: the cameras ask
// it to clear a depth-of-field (bokeh) setting of a lens, the front end to
// return every effect to its default, the melee attack to set up an
// object's halo post-effect; the requests are counted and remembered so
// that callers can be checked. The web-rush dodge clears the player's screen
// colouring when it ends.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class PostFXManagerStandIn {
public:
    static void ClearBokeh(GameObjHandle lens, uint32_t kind, bool immediate, uint32_t value)
    {
        ++smuiClearBokehCount;
        smhLastLens = lens;
        smuiLastKind = kind;
        (void)immediate;
        (void)value;
    }

    static void Reset() { ++smuiResetCount; }

    static void SetupHalo(GameObjHandle object, float first, float second, uint8_t mode, uint32_t priority,
                          float last)
    {
        ++smuiSetupHaloCount;
        smhLastHaloObject = object;
        (void)first;
        (void)second;
        (void)mode;
        (void)priority;
        (void)last;
    }

    // Fades the object's colouring of that priority out over fade seconds.
    static void ClearColorization(GameObjHandle object, uint32_t priority, bool immediate, float fade,
                                  const void* curve)
    {
        ++smuiClearColorizationCount;
        smhLastColorizedObject = object;
        smuiLastColorizationPriority = priority;
        smfLastColorizationFade = fade;
        (void)immediate;
        (void)curve;
    }

    static void ResetForTest()
    {
        smuiClearColorizationCount = 0;
        smhLastColorizedObject = kNoGameObjHandle;
        smuiLastColorizationPriority = 0;
        smfLastColorizationFade = 0.0f;
        smuiResetCount = 0;
        smuiSetupHaloCount = 0;
        smhLastHaloObject = kNoGameObjHandle;
        smuiClearBokehCount = 0;
        smhLastLens = kNoGameObjHandle;
        smuiLastKind = 0;
    }

    static inline uint32_t smuiClearBokehCount = 0;
    static inline GameObjHandle smhLastLens = kNoGameObjHandle;
    static inline uint32_t smuiLastKind = 0;
    static inline uint32_t smuiResetCount = 0;
    static inline uint32_t smuiSetupHaloCount = 0;
    static inline GameObjHandle smhLastHaloObject = kNoGameObjHandle;
    static inline uint32_t smuiClearColorizationCount = 0;
    static inline GameObjHandle smhLastColorizedObject = kNoGameObjHandle;
    static inline uint32_t smuiLastColorizationPriority = 0;
    static inline float smfLastColorizationFade = 0.0f;
};
