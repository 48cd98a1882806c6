// What an effect plug-in's parameter object offers to game parameters: a
// converted value by parameter id.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class ISeRTPCSubscriber {
public:
    virtual ~ISeRTPCSubscriber() = default;
    // value points at size bytes (an f32 for game parameters).
    virtual SERESULT SetParam(uint32_t paramID, const void* value, uint32_t size) = 0;
};
