// A volumetric sound filling a sphere around the object (radius: shape word 0).
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSound.h"

class SimpleVolumetricSoundSphere : public SimpleVolumetricSound {
public:
    explicit SimpleVolumetricSoundSphere(const BaseArgs* args) : SimpleVolumetricSound(args) {}

    // The target itself inside the sphere, else the surface point toward it.
    static BUVector3 NearestInSphere(const BUVector3& centre, float radius, const BUVector3& target);
    BUVector3 FindNearestPositionInVolume() override;
};

BaseObject* GLInstanciateSimpleVolumetricSoundSphere(const BaseArgs* args, uint32_t* first, uint32_t* second);
