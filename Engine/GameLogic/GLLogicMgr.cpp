#include "Engine/GameLogic/GLLogicMgr.h"

#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLPostedDelayedMessage.h"
#include "Engine/GameObj/GOGameObj.h"

namespace {

constexpr uint32_t kMsgLogicThreadFinished = 135;

// What a delayed message's remaining time loses this frame.
float ElapsedFor(MsgTimeDelayTypes_e timeBase, float step, float scaledFrameTime, float timeScale)
{
    switch (timeBase) {
    case MSG_TIME_DELAY_STEP:
        return step;
    case MSG_TIME_DELAY_SCALED_FRAME_TIME:
        return scaledFrameTime;
    case MSG_TIME_DELAY_UNSCALED_STEP:
        return step / timeScale;
    case MSG_TIME_DELAY_UNSCALED_FRAME_TIME:
        return scaledFrameTime / timeScale;
    default:
        return 0.0f;
    }
}

bool IsDue(const GLPostedDelayedMessage& message, uint32_t frame)
{
    const bool timeUp = message.meTimeBase == MSG_TIME_DELAY_FRAMES_ONLY || message.mfRemainingTime <= 0.0f;
    return timeUp && static_cast<int32_t>(frame - message.muiDueFrame) >= 0;
}

} // namespace

GLLogicMgr::GLLogicMgr()
{
    GECallTrace::Record("GLLogicMgr::GLLogicMgr");
}

GLLogicMgr::~GLLogicMgr()
{
    GECallTrace::Record("GLLogicMgr::~GLLogicMgr");
}

void GLLogicMgr::ProcessPostedDelayedMessages(float step, float scaledFrameTime, float timeScale,
                                              unsigned frameCounter)
{
    GECallTrace::Record("GLLogicMgr::ProcessPostedDelayedMessages");
    mMessageLock.Enter();
    for (GLPostedMessage* it = mDelayedList.GetHead(); it != nullptr; it = it->mpNext) {
        auto* message = static_cast<GLPostedDelayedMessage*>(it);
        message->mfRemainingTime -= ElapsedFor(message->meTimeBase, step, scaledFrameTime, timeScale);
    }
    GLPostedMessage* it = mDelayedList.GetHead();
    while (it != nullptr) {
        auto* message = static_cast<GLPostedDelayedMessage*>(it);
        it = it->mpNext;
        if (message->mhTarget == 0) {
            message->FreeSender();
        } else if (IsDue(*message, frameCounter) && !message->ShouldStall()) {
            message->Send();
        } else {
            continue;
        }
        mDelayedList.Remove(message);
        delete message;
    }
    mMessageLock.Leave();
}

void GLLogicMgr::Update(float step)
{
    GECallTrace::Record("GLLogicMgr::Update");
    GLLogicMgrImp::Update(step);
}

void GLLogicMgr::ProcessPostedMessages(EngineStates_e phase)
{
    static const char* const kCalls[] = {"GLLogicMgr::ProcessPostedMessages(0)",
                                         "GLLogicMgr::ProcessPostedMessages(1)",
                                         "GLLogicMgr::ProcessPostedMessages(2)"};
    if (phase < ENGINE_STATE_FLUSH_PHASE_0 || phase > ENGINE_STATE_FLUSH_PHASE_2)
        return;
    GECallTrace::Record(kCalls[phase]);
    FlushPhase(phase);
}

bool GLLogicMgr::StartThread(ThreadFn fn, void* data)
{
    GLLogicInstance* current = GetCurrentLogicInstance();
    if (fn == nullptr || current == nullptr)
        return false;
    volatile bool stop = false;
    fn(&stop, data);
    if (GOGameObj* owner = current->GetOwner())
        owner->SendMessage(kMsgLogicThreadFinished, data);
    return true;
}
