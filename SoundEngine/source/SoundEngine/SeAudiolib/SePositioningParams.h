// How a playing instance is positioned, as the volume computation reads it:
// the type, the positions and listeners of its game object (or its own
// authored position), and its 2D pans.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"

enum SePositioningType : uint8_t {
    SePositioningType_Undefined = 0,
    Se2D = 1,
    // The sound's own position or path, relative to the listener.
    Se3DUserDef = 2,
    // Positions the game sets on the game object.
    Se3DGameDef = 3,
};

// Positions, listener mask and multi-position type of an emitter.
using SeSoundPositionRef = SePositionKeeper;

struct SeSoundPositioningParams {
    SePositioningType ePosType;
    const SeSoundPositionRef* pPosRef;
    float fDivergenceCenter;
    float fPAN_RL;
    float fPAN_FR;
};
