// A running blend: the object whose view it starts from, that view's frame,
// the frame the incoming camera writes each frame, and the kind
// (CameraTransitions_e). Passed by address; never posted.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct CamTransition {
    GameObjHandle mhSource;
    BXVector3 mSourcePos;
    BXVector3 mSourceRight;
    BXVector3 mSourceUp;
    BXVector3 mSourceFront;
    BXVector3 mOutputPos;
    BXVector3 mOutputRight;
    BXVector3 mOutputUp;
    BXVector3 mOutputFront;
    uint8_t muiTransitionType;
};
