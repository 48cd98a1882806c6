// The sound engine's vector from the engine's: positions and orientations
// handed to the sound engine.
#pragma once

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/SESoundEngineStandIn.h"

inline SESoundEngineStandIn::SeVector ToSeVector(const BUVector3& v)
{
    return SESoundEngineStandIn::SeVector{v.x, v.y, v.z};
}
