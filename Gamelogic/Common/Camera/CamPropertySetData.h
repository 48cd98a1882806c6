// A lens property request (payload of 0x320FB055): the entry's timing and
// value, then the entry it names. Senders leave the rate at 0; the module
// works it out.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Camera/CamPropertyData.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"

struct CamPropertySetData {
    CamPropertyData Data() const { return {mfBlendIn, mfBlendOut, mfValue, mfRate, mfDuration}; }
    CamPropertySet Set() const { return {muiProperty, muiPriority, mhLens}; }

    float mfBlendIn;
    float mfBlendOut;
    float mfValue;
    float mfRate;
    float mfDuration;
    uint8_t muiProperty; // CamProperties_e
    uint32_t muiPriority;
    GameObjHandle mhLens;
};
static_assert(sizeof(CamPropertySetData) == 32);
