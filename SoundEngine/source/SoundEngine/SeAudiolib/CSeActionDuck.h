// Duck (0x1820): made by a bus when it stops ducking and handed to the audio
// manager, so that the bus hears when the action's delay has passed. Never
// read from banks.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"

class CSeActionDuck : public CSeAction {
public:
    // Indexed when id is not 0; the bus is the element.
    static CSeActionDuck* Create(uint16_t type, SeUniqueID id);
    CSeActionDuck(uint16_t type, SeUniqueID id) : CSeAction(type, id) {}
    // A bus no longer in the index does nothing; always SE_Success.
    SERESULT Execute(SePendingAction* pending) override;
};
