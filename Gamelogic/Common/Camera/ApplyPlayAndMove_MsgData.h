// The hero's new start frame for a root-motion animation (message
// 0xBED06077), told to the cameras that follow it: the axes, then the
// position.
#pragma once

#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct ApplyPlayAndMove_MsgData {
    BXMatrix3 mOri;
    BXVector3 mTarget;
};
