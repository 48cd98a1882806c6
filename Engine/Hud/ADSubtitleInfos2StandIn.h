// Stand-in: the subtitle record the audio layer hands the text manager when
// a sound with a subtitle starts, until the audio layer defines it: the
// subtitle string and the record's second word, passed on to the subtitle
// object as it stands.
#pragma once

#include <cstdint>

#include "Engine/GEHashValueTypesStandIn.h"

struct ADSubtitleInfos2StandIn {
    StringHandle mhString = 0xFFFFFFFFu;
    uint32_t muiSecondWord = 0;
};
