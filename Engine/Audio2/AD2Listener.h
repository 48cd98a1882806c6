// One of the two listeners: the game object it follows and its place, as
// last given to the sound engine, with counters that advance on changes.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"

struct AD2Listener {
    uint16_t muiBindingCount = 0;
    uint16_t muiMoveCount = 0;
    uint16_t muiVelocityCount = 0;
    GameObjHandle mhObject = 0xFFFFFFFFu;
    BUVector3 mPosition{0.0f, 0.0f, 0.0f};
    BUVector3 mFront{0.0f, 0.0f, 1.0f};
    BUVector3 mTop{1.0f, 0.0f, 0.0f};
    BUVector3 mVelocity{0.0f, 0.0f, 0.0f};

    bool IsBound() const { return mhObject != 0xFFFFFFFFu; }
    // Back at the origin, facing Z, with no velocity.
    void ResetPlace()
    {
        mPosition = BUVector3(0.0f, 0.0f, 0.0f);
        mFront = BUVector3(0.0f, 0.0f, 1.0f);
        mTop = BUVector3(1.0f, 0.0f, 0.0f);
        mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
    }
};
