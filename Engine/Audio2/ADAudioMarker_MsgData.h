// Message 124, posted to a sound's owner when the sound passes a marker
// and its request asked for marker messages.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

struct ADAudioMarker_MsgData {
    static constexpr unsigned int kMsgAudioMarker = 124;

    uint32_t mhAudio;
    ResourceHandle mhEvent;
    GameObjHandle mhObject;
    uint32_t muiLabelHash;
    // -1 when the marker has no extra header.
    uint32_t muiAnimation;
};

static_assert(sizeof(ADAudioMarker_MsgData) == 20);
