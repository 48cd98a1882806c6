// The sound engine's vector from the engine's: positions and orientations
// handed to the sound engine.
#pragma once

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/ADSoundEngine.h"

inline ADSoundEngine::SeVector ToSeVector(const BUVector3& v)
{
    return ADSoundEngine::SeVector{v.x, v.y, v.z};
}
