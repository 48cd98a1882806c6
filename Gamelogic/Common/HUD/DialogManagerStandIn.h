// Stand-in: the dialogue manager's object handle, until the dialogue manager
// lands. Whoever plays that role (a test's recorder) registers its handle.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class DialogManagerStandIn {
public:
    static constexpr uint32_t kMsgStopDialog = 0x0DC84CEEu;  // u32 dialogue id
    static constexpr uint32_t kMsgDialogEnded = 0x1888EBABu; // u32 dialogue id, to listeners

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
};
