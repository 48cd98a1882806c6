// Stand-in: the ledge-run manager that knows the level's ledge splines,
// until hero traversal lands. Answers with the spline a test placed (when
// it lies within the search radius) and records each search.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class LedgeRunManagerStandIn {
public:
    // The spline within radius of pos and its point nearest to pos; -1 when
    // none.
    static GameObjHandle GetSpline(const BXVector3& pos, const BXMatrix3*, float radius, uint32_t kind,
                                   BXVector3* point)
    {
        ++smuiSearchCount;
        smuiLastKind = kind;
        smfLastRadius = radius;
        if (smhSpline == kNoGameObjHandle || (smPoint - pos).SquaredLength() > radius * radius)
            return kNoGameObjHandle;
        if (point != nullptr)
            *point = smPoint;
        return smhSpline;
    }

    static void Reset()
    {
        smhSpline = kNoGameObjHandle;
        smPoint = BXVector3::sZero;
        smuiSearchCount = 0;
        smuiLastKind = 0;
        smfLastRadius = 0.0f;
    }

    static inline GameObjHandle smhSpline = kNoGameObjHandle;
    static inline BXVector3 smPoint;
    static inline uint32_t smuiSearchCount = 0;
    static inline uint32_t smuiLastKind = 0;
    static inline float smfLastRadius = 0.0f;
};
