// One element of an input map: the hardware inputs of one binding, the used
// records first (a record is used when its medium is not none).
#pragma once

#include "Gamelogic/Common/Manager/InputManager/Generic/HWInputData.h"

struct InputMapItem {
    static constexpr uint32_t kInputCount = 4;
    HWInputData maInputs[kInputCount];
};
