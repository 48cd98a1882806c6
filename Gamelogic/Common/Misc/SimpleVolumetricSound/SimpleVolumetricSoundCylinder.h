// A volumetric sound filling a cylinder along one of the object's axes (shape
// words: half length, radius, axis 0 Z, 1 Y, 2 X).
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSound.h"

class SimpleVolumetricSoundCylinder : public SimpleVolumetricSound {
public:
    static constexpr uint32_t kAxisZ = 0;
    static constexpr uint32_t kAxisY = 1;
    static constexpr uint32_t kAxisX = 2;

    explicit SimpleVolumetricSoundCylinder(const BaseArgs* args) : SimpleVolumetricSound(args) {}

    // The target itself inside the cylinder (axis a unit vector), else the
    // nearest point of its surface.
    static BUVector3 NearestInCylinder(const BUVector3& centre, const BUVector3& axis, float halfLength, float radius,
                                       const BUVector3& target);
    BUVector3 FindNearestPositionInVolume() override;
};

BaseObject* GLInstanciateSimpleVolumetricSoundCylinder(const BaseArgs* args, uint32_t* first, uint32_t* second);
