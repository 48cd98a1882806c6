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

    // What the remaining time loses this frame, by time base.
    static float GetElapsedTime(MsgTimeDelayTypes_e timeBase, float step, float scaledFrameTime, float timeScale);
    // Its time has run out (or only frames count) and the frame counter
    // has reached its due frame.
    bool IsDue(uint32_t frame) const;

    // One frame of a delayed list: ages every message, then delivers those
    // that are due and not stalled and drops those aimed at handle 0. The
    // walk stops at the message that was last when it began, so messages
    // posted by the handlers wait for the next frame; each delivery runs
    // without the lock.
    static void ProcessList(GLPostedMessageList& list, BUCriticalSection& lock, float step, float scaledFrameTime,
                            float timeScale, uint32_t frame);

    uint32_t muiDueFrame;
    uint32_t muiPostFrame;
    float mfRemainingTime;
    uint32_t muiCancelMask;
    MsgTimeDelayTypes_e meTimeBase;
};
