/*
 * Ages the messages of a delayed list by one frame, then sends or discards those whose wait is
 * over. ProcessList lowers the remaining times in a first pass under the lock, then asks
 * ChooseAction about each message in a second. A message that is to go is unlinked before the lock
 * is left, so the walk alone holds it until it deletes it.
 */
#include "Engine/GameLogic/GLPostedDelayedMessage.h"

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameLogic/GLPostedMessageList.h"

BUPool<GLPostedDelayedMessage, 16> GLPostedDelayedMessage::sPool;

namespace {

enum class DelayedAction { Keep, Discard, Send };

// Handle 0 is tested first, so such a message goes without waiting for its due time. A cancelled
// one has target 0xFFFFFFFF instead: it waits like the others, and Send then only frees its
// sender.
DelayedAction ChooseAction(const GLPostedDelayedMessage& message, uint32_t frame)
{
    if (message.mhTarget == 0)
        return DelayedAction::Discard;
    if (message.IsDue(frame) && !message.ShouldStall())
        return DelayedAction::Send;
    return DelayedAction::Keep;
}

} // namespace

GLPostedDelayedMessage::GLPostedDelayedMessage(GLLogicInstance* sender, GameObjHandle target, const GetObjParams* query,
                                               uint32_t id, void* payload, uint32_t length, uint32_t dueFrame,
                                               uint32_t postFrame, MsgTimeDelayTypes_e timeBase, float time,
                                               uint32_t cancelMask)
    : GLPostedMessage(sender, target, query, id, payload, length), muiDueFrame(dueFrame), muiPostFrame(postFrame),
      mfRemainingTime(time), muiCancelMask(cancelMask), meTimeBase(timeBase)
{}

float GLPostedDelayedMessage::GetElapsedTime(MsgTimeDelayTypes_e timeBase, float step, float scaledFrameTime,
                                             float timeScale)
{
    switch (timeBase) {
    case MSG_TIME_DELAY_STEP:
        return step;
    case MSG_TIME_DELAY_SCALED_FRAME_TIME:
        return scaledFrameTime;
    case MSG_TIME_DELAY_UNSCALED_STEP:
        // Divides the time scale back out: a step of 0.5 at scale 0.5 takes 1.0 off the wait.
        return step / timeScale;
    case MSG_TIME_DELAY_UNSCALED_FRAME_TIME:
        return scaledFrameTime / timeScale;
    default:
        return 0.0f;
    }
}

// With due frame 2 and frame 0xFFFFFFFE the difference is -4 as a signed number, so the message
// still waits; a plain >= would call it due.
bool GLPostedDelayedMessage::IsDue(uint32_t frame) const
{
    const bool timeUp = meTimeBase == MSG_TIME_DELAY_FRAMES_ONLY || mfRemainingTime <= 0.0f;
    // The frame counter wraps; the difference tells which side it is on.
    return timeUp && static_cast<int32_t>(frame - muiDueFrame) >= 0;
}

void GLPostedDelayedMessage::ProcessList(GLPostedMessageList& list, BUCriticalSection& lock, float step,
                                         float scaledFrameTime, float timeScale, uint32_t frame)
{
    lock.Enter();
    for (GLPostedMessage* it = list.GetHead(); it != nullptr; it = it->mpNext) {
        auto* message = static_cast<GLPostedDelayedMessage*>(it);
        message->mfRemainingTime -= GetElapsedTime(message->meTimeBase, step, scaledFrameTime, timeScale);
    }
    // Only this walk takes messages off the list; others append at the tail.
    const GLPostedMessage* last = list.GetTail();
    GLPostedMessage* it = list.GetHead();
    while (it != nullptr) {
        auto* message = static_cast<GLPostedDelayedMessage*>(it);
        // The successor is read before Remove clears the message's links.
        it = it != last ? it->mpNext : nullptr;
        const DelayedAction action = ChooseAction(*message, frame);
        if (action == DelayedAction::Keep)
            continue;
        list.Remove(message);
        // Left while the message goes out: its handler may post again.
        lock.Leave();
        if (action == DelayedAction::Send)
            message->Send();
        else
            message->FreeSender();
        delete message;
        lock.Enter();
    }
    lock.Leave();
}
