// A volumetric sound along a spline (shape words: the spline's name hash,
// the facing object's name hash or -1, the reverse-facing flag). With a
// facing object the emitter also turns its front toward it (or away).
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSound.h"

class SimpleVolumetricSoundSpline : public SimpleVolumetricSound {
public:
    explicit SimpleVolumetricSoundSpline(const BaseArgs* args) : SimpleVolumetricSound(args) {}

    void Init() override;
    BUVector3 FindNearestPositionInVolume() override;

private:
    GameObjHandle mhSpline = kNoGameObjHandle;
    GameObjHandle mhFacing = kNoGameObjHandle;
};

BaseObject* GLInstanciateSimpleVolumetricSoundSpline(const BaseArgs* args, uint32_t* first, uint32_t* second);
