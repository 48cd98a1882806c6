// Trigger (0x1D00 global, 0x1D01 on the game object): fires the element's
// trigger.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"

class CSeActionTrigger : public CSeAction {
public:
    static CSeActionTrigger* Create(uint16_t type, SeUniqueID id);
    CSeActionTrigger(uint16_t type, SeUniqueID id) : CSeAction(type, id) {}
    // Always SE_Success.
    SERESULT Execute(SePendingAction* pending) override;
};
