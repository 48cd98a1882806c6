// Use state (0x1002) and unuse state (0x1102): whether the element follows
// its state groups.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"

class CSeActionUseState : public CSeAction {
public:
    static constexpr uint16_t kTypeUseState = 0x1002;

    static CSeActionUseState* Create(uint16_t type, SeUniqueID id);
    CSeActionUseState(uint16_t type, SeUniqueID id) : CSeAction(type, id) {}
    // A missing element does nothing; always SE_Success.
    SERESULT Execute(SePendingAction* pending) override;
};
