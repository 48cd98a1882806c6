// Set switch (0x1901): the switch state of a group on the game object.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"

class CSeActionSetSwitch : public CSeAction {
public:
    static CSeActionSetSwitch* Create(uint16_t type, SeUniqueID id);
    CSeActionSetSwitch(uint16_t type, SeUniqueID id) : CSeAction(type, id) {}
    // Always SE_Success.
    SERESULT Execute(SePendingAction* pending) override;

    SeUniqueID m_ulSwitchGroupID = 0;
    SeUniqueID m_ulSwitchStateID = 0;

protected:
    // Group id, then switch state id.
    SERESULT SetActionParams(CSeBodyReader& reader) override;
};
