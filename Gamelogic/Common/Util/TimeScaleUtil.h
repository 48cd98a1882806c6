// Sets an object's own time scale, and its physics' when it has physics,
// optionally for its direct children too (no further down).
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class TimeScaleUtil {
public:
    // The physics flag of objects that do not follow the engine's time scale.
    static constexpr unsigned int kPhysicFlagUnscaled = 0x40;

    static void SetTimeScaleOneObj(GameObjHandle obj, float scale, bool children);
    static void SetUnaffectedByEngineTimeScale(GameObjHandle obj, bool children);
    static void ResetTimeScaledObj(GameObjHandle obj, bool children);

private:
    using ObjFn = void (*)(GameObjHandle obj, float scale);
    static void ForObjAndChildren(GameObjHandle obj, float scale, bool children, ObjFn fn);
};
