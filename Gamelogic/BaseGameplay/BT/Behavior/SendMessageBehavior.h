// Sends a message to a target, with a pointer to its payload when it has
// one, and succeeds. The code that embeds it fills the four fields.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

template <class T>
class SendMessageBehavior : public BTBaseNode {
public:
    SendMessageBehavior() = default;

    AIBehaviorStatus_e Run(float, BaseBehaviorNodeUpdateInfo*) override
    {
        gpAPILogic->SendMessage(mhTarget, nullptr, muiMessageId, mbHasPayload ? &mPayload : nullptr);
        return AIBEHAVIORSTATUS_SUCCESS;
    }

    uint32_t muiMessageId = 0;
    GameObjHandle mhTarget = kNoGameObjHandle;
    T mPayload{};
    bool mbHasPayload = false;
};
