// A message held until a number of frames and an amount of time have passed.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLPostedMessage.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"

class GLPostedDelayedMessage : public GLPostedMessage {
public:
    BU_DECLARE_POOL(GLPostedDelayedMessage, 16)

public:
    GLPostedDelayedMessage(GLLogicInstance* sender, GameObjHandle target, const GetObjParams* query, uint32_t id,
                           void* payload, uint32_t length, uint32_t dueFrame, uint32_t postFrame,
                           MsgTimeDelayTypes_e timeBase, float time, uint32_t cancelMask);

    uint32_t muiDueFrame;
    uint32_t muiPostFrame;
    float mfRemainingTime;
    uint32_t muiCancelMask;
    MsgTimeDelayTypes_e meTimeBase;
};
