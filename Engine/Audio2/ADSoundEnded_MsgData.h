// Message 153, the audio layer's word to a game object that a sound it
// emits has ended (or, with no handle, will not play).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct ADSoundEnded_MsgData {
    static constexpr unsigned int kMsgSoundEnded = 153;

    uint32_t muiEventId;
    // -1 when no sound was started.
    uint32_t mhAudio;
    GameObjHandle mhObject;
};

static_assert(sizeof(ADSoundEnded_MsgData) == 12);
static_assert(offsetof(ADSoundEnded_MsgData, mhObject) == 8);
