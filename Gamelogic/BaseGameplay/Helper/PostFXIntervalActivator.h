// The interval activator that tells post-effect objects which camera to
// apply their effects to: the player's second camera, or the current one.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Helper/IntervalActivator.h"

class PostFXIntervalActivator : public IntervalActivator {
public:
    static constexpr uint32_t kMsgInitPostFx = 0x6207B796;
    static constexpr float kfPayloadValue = -1.0f;

    // What the post-effect objects get.
    struct InitPostFx_MsgData {
        GameObjHandle mhCamera;
        float mfValue;
    };

    explicit PostFXIntervalActivator(const BaseArgs* args);

    uint32_t GetActivateMessage() override;
    const void* GetActivateMessageData(unsigned int& size) override;

private:
    InitPostFx_MsgData mPayload{kNoGameObjHandle, kfPayloadValue};
};

BaseObject* GLInstanciatePostFXIntervalActivator(const BaseArgs* args, uint32_t* first, uint32_t* second);
