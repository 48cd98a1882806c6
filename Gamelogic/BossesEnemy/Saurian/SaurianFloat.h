// The Saurian afloat for a scripted move: no gravity, no velocity, no
// friction and no physics context, so that the move places it alone. The
// friction and the context are kept and given back when the move ends; the
// gravity stays off.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class SaurianFloat {
public:
    void Start(GameObjHandle object);
    void End(GameObjHandle object) const;
    // Linear and angular velocity zero.
    static void StopMoving(GameObjHandle object);

    float GetSavedFriction() const { return mfSavedFriction; }
    uint32_t GetSavedContext() const { return muiSavedContext; }

private:
    float mfSavedFriction = 0.0f;
    uint32_t muiSavedContext = 0;
};
