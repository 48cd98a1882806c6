// A sound that game code adds to a cutscene it plays: an audio event, the
// object that emits it and a third value passed on as its bone.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct CutsceneSoundtrackParams {
    static constexpr uint32_t kNoEvent = 0xFFFFFFFFu;
    static constexpr uint32_t kDefaultBone = 255;

    uint32_t muiAudioEvent = kNoEvent;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiBone = kDefaultBone;
};

static_assert(sizeof(CutsceneSoundtrackParams) == 12);
