// Handheld part of the particle emitter: how it is drawn.
#pragma once

#include "Engine/GameObj/GOEmitterBC.h"

class GRCamera;

class GOEmitterImp : public GOEmitterBC {
public:
    explicit GOEmitterImp(unsigned int nameCrc) : GOEmitterBC(nameCrc) {}

    // Draws the particles with the camera into the active command buffer;
    // until the particle renderer lands it only reports the call.
    void Render(GRCamera* camera, float distance);
};
