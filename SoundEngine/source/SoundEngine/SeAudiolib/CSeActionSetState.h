// Set state (0x1204): moves a state group to a state.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"

class CSeActionSetState : public CSeAction {
public:
    static CSeActionSetState* Create(uint16_t type, SeUniqueID id);
    CSeActionSetState(uint16_t type, SeUniqueID id) : CSeAction(type, id) {}
    // Always SE_Success.
    SERESULT Execute(SePendingAction* pending) override;

    SeUniqueID m_ulStateGroupID = 0;
    SeUniqueID m_ulTargetStateID = 0;

protected:
    // Group id, then state id.
    SERESULT SetActionParams(CSeBodyReader& reader) override;
};
