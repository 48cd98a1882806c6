// A volumetric sound filling a zone (shape word 0: the zone's name hash; the
// object itself when it is a zone).
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSound.h"

class SimpleVolumetricSoundZone : public SimpleVolumetricSound {
public:
    explicit SimpleVolumetricSoundZone(const BaseArgs* args) : SimpleVolumetricSound(args) {}

    void Init() override;
    BUVector3 FindNearestPositionInVolume() override;

private:
    GameObjHandle mhZone = kNoGameObjHandle;
};

BaseObject* GLInstanciateSimpleVolumetricSoundZone(const BaseArgs* args, uint32_t* first, uint32_t* second);
