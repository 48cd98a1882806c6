// Stand-in: the handle of the time-scale manager object, which takes the
// time-scale requests of animation events, until that manager lands.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class TimeScaleManagerStandIn {
public:
    static inline GameObjHandle smhTimeScaleManager = kNoGameObjHandle;
};
