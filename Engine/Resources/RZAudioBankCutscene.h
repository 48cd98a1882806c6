// A cutscene's sound bank (type 38): a sound bank of its own type.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZAudioBankBase.h"

class RZAudioBankCutscene : public RZAudioBankBase {
    BU_DECLARE_POOL(RZAudioBankCutscene, 16)

public:
    explicit RZAudioBankCutscene(unsigned int nameCRC) : RZAudioBankBase(CM_RESOURCE_AUDIO_BANK_CUTSCENE, nameCRC) {}
};
