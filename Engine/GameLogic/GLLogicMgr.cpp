/*
 * Runs the manager's public steps of a frame on top of its base classes, leaving a call trace as
 * each one starts. Messages posted for a phase go to FlushPhase, delayed ones to the list
 * processor together with the lock that guards them, and StartThread runs its function
 * synchronously for the current logic instance.
 */
#include "Engine/GameLogic/GLLogicMgr.h"

#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLPostedDelayedMessage.h"
#include "Engine/GameObj/GOGameObj.h"

namespace {

constexpr uint32_t kMsgLogicThreadFinished = 135;

} // namespace

GLLogicMgr::GLLogicMgr()
{
    GECallTrace::Record("GLLogicMgr::GLLogicMgr");
}

GLLogicMgr::~GLLogicMgr()
{
    GECallTrace::Record("GLLogicMgr::~GLLogicMgr");
}

void GLLogicMgr::ProcessPostedDelayedMessages(float step, float scaledFrameTime, float timeScale, unsigned frameCounter)
{
    GECallTrace::Record("GLLogicMgr::ProcessPostedDelayedMessages");
    GLPostedDelayedMessage::ProcessList(mDelayedList, mMessageLock, step, scaledFrameTime, timeScale, frameCounter);
}

void GLLogicMgr::Update(float step)
{
    GECallTrace::Record("GLLogicMgr::Update");
    GLLogicMgrImp::Update(step);
}

void GLLogicMgr::ProcessPostedMessages(EngineStates_e phase)
{
    static const char* const kCalls[] = {"GLLogicMgr::ProcessPostedMessages(0)", "GLLogicMgr::ProcessPostedMessages(1)",
                                         "GLLogicMgr::ProcessPostedMessages(2)"};
    // Checked first because phase indexes kCalls, and FlushPhase indexes its lists without a check
    // of its own.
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
    // Nothing here sets stop, and it is gone once fn returns, so fn must not keep the pointer.
    volatile bool stop = false;
    fn(&stop, data);
    if (GOGameObj* owner = current->GetOwner())
        owner->SendMessage(kMsgLogicThreadFinished, data);
    return true;
}
