// The subtitle record the audio layer hands the text manager when a sound
// with a subtitle starts: the subtitle string and the record's second word
// (the sound's duration), passed on to the subtitle object as it stands.
#pragma once

#include <cstdint>

#include "Engine/Package/StringHandle.h"

struct ADSubtitleInfos2 {
    StringHandle mhString = 0xFFFFFFFFu;
    uint32_t muiSecondWord = 0;
};
