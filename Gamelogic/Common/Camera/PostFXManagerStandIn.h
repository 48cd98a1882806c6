// Stand-in for the post-effects manager until it exists: the cameras only
// ask it to clear a depth-of-field (bokeh) setting of a lens, and the front
// end to return every effect to its default; the requests are counted and
// remembered so that callers can be checked.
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

    static void ResetForTest()
    {
        smuiResetCount = 0;
        smuiClearBokehCount = 0;
        smhLastLens = kNoGameObjHandle;
        smuiLastKind = 0;
    }

    static inline uint32_t smuiClearBokehCount = 0;
    static inline GameObjHandle smhLastLens = kNoGameObjHandle;
    static inline uint32_t smuiLastKind = 0;
    static inline uint32_t smuiResetCount = 0;
};
