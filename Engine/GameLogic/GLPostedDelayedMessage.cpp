#include "Engine/GameLogic/GLPostedDelayedMessage.h"

BUPool<GLPostedDelayedMessage, 16> GLPostedDelayedMessage::sPool;

GLPostedDelayedMessage::GLPostedDelayedMessage(GLLogicInstance* sender, GameObjHandle target,
                                               const GetObjParams* query, uint32_t id, void* payload, uint32_t length,
                                               uint32_t dueFrame, uint32_t postFrame, MsgTimeDelayTypes_e timeBase,
                                               float time, uint32_t cancelMask)
    : GLPostedMessage(sender, target, query, id, payload, length), muiDueFrame(dueFrame), muiPostFrame(postFrame),
      mfRemainingTime(time), muiCancelMask(cancelMask), meTimeBase(timeBase)
{
}
