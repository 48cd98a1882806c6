// A package's sound bank (type 10).
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZAudioBankBase.h"

class RZAudioBank : public RZAudioBankBase {
    BU_DECLARE_POOL(RZAudioBank, 16)

public:
    // Only the resource type is fixed here; loading, registration and unloading come from
    // RZAudioBankBase.
    explicit RZAudioBank(unsigned int nameCRC) : RZAudioBankBase(CM_RESOURCE_AUDIO_BANK, nameCRC) {}
};
