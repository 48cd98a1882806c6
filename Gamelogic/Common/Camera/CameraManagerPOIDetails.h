// One registered point of interest: the payload of the registration
// message (posted with its full 48 bytes) and the record the manager's
// point-of-interest module keeps per point.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

struct CameraManagerPOIDetails {
    static constexpr uint32_t kNoBone = 255;

    // The point's object; also the key for unregistering.
    GameObjHandle mhObject;
    // Bone of that object, or kNoBone for the object's own position.
    uint32_t muiBone;
    // Quiet time after camera-stick input; 0 or less: input is ignored.
    float mfLockTime;
    // Radians per second.
    float mfPanSpeed;
    // Radians; 0 or less: no field-of-view request.
    float mfFov;
    float mfFovBlendIn;
    float mfFovBlendOut;
    float mfMaxDistanceSq;
    float mfVerticalFraming;
    uint8_t mbExclusive;
    uint8_t mbAdaptDistanceToFOV;
    uint8_t mbKeepWhileSelector;
    uint8_t mbKeepInHeroStates;
    ResourceHandle mhHeightCurve;
    uint8_t mbInstantLook;
    uint8_t mauiPad[3];
};
static_assert(sizeof(CameraManagerPOIDetails) == 48);
