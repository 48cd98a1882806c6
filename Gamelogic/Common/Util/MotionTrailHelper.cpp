/*
 * Starts mesh trails from an event's arguments and ends them from timer messages.
 * StartMotionTrails records the trails it touched in two bit masks and starts the timers;
 * HandleMessage later uses the masks to act on those trails alone. A new start adds to the masks
 * and restarts the timers, so trails from an earlier event then end with the new ones. All calls
 * address the running object, so the owner must be running when they are made.
 */
#include "Gamelogic/Common/Util/MotionTrailHelper.h"

#include <algorithm>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Util/FXAdvanceMotionTrailArgs.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

uint32_t Bit(uint32_t trail)
{
    return 1u << trail;
}

} // namespace

MotionTrailHelper::MotionTrailHelper(unsigned int disableTimerId, unsigned int pauseTimerId)
    : mhDisableTimer(GLAPIGameObj::TimerCreate(kSelf, nullptr, disableTimerId)),
      mhPauseTimer(GLAPIGameObj::TimerCreate(kSelf, nullptr, pauseTimerId))
{}

MotionTrailHelper::~MotionTrailHelper()
{
    GLAPIGameObj::TimerKill(mhDisableTimer);
    GLAPIGameObj::TimerKill(mhPauseTimer);
}

void MotionTrailHelper::StartMotionTrails(const ParamDescBlocks::FXAdvanceMotionTrailArgs* args)
{
    if (args == nullptr)
        return;
    using Args = ParamDescBlocks::FXAdvanceMotionTrailArgs;
    // A nonzero keep field leaves the trails and masks as they are, but the timers below are still
    // restarted, which extends trails already running.
    if (args->ReadField<uint32_t>(Args::kKeepOffset, 0) == 0 &&
        args->Covers(Args::kTrailsOffset, sizeof(args->mTrails))) {
        const unsigned int count = args->mTrails.GetCount(*args);
        for (unsigned int i = 0; i < count; ++i) {
            // Numbers outside 1 to 32 name no trail this helper can stop.
            const uint32_t number = args->mTrails.Get(i);
            if (number < 1 || number > kMaxTrails)
                continue;
            const uint32_t trail = number - 1;
            muiEnabled |= Bit(trail);
            // Marks the trail as waiting for the pause timer, not as paused; the bit is cleared
            // once the pause has been applied.
            muiPaused |= Bit(trail);
            gpAPI3dObj->MotionTrailSetEnable(kSelf, nullptr, true, trail);
            gpAPI3dObj->MotionTrailSetPause(kSelf, nullptr, false, trail);
        }
    }
    GLAPIGameObj::TimerReset(mhPauseTimer);
    GLAPIGameObj::TimerReset(mhDisableTimer);
    const float pauseDelay = args->ReadField<float>(Args::kPauseDelayOffset, 0.0f);
    // Without a positive delay the pause timer is not started and the trails run on until they are
    // disabled. The disable timer is started whatever its delay.
    if (pauseDelay > 0.0f) {
        GLAPIGameObj::TimerSetInterval(mhPauseTimer, pauseDelay);
        GLAPIGameObj::TimerStart(mhPauseTimer);
    }
    GLAPIGameObj::TimerSetInterval(mhDisableTimer, args->ReadField<float>(Args::kDisableDelayOffset, 0.0f));
    GLAPIGameObj::TimerStart(mhDisableTimer);
}

void MotionTrailHelper::HandleMotionTrailAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr || event->mpValue == nullptr)
        return;
    StartMotionTrails(static_cast<const ParamDescBlocks::FXAdvanceMotionTrailArgs*>(event->mpValue->GetData()));
}

uint32_t MotionTrailHelper::HandleMessage(void* timerMessage)
{
    auto* message = static_cast<GOTimer::Message*>(timerMessage);
    if (message == nullptr)
        return 0;
    if (message->handle == mhDisableTimer) {
        const uint32_t count = std::min(gpAPI3dObj->MotionTrailGetCount(kSelf, nullptr), kMaxTrails);
        for (uint32_t trail = 0; trail < count; ++trail)
            if (muiEnabled & Bit(trail))
                gpAPI3dObj->MotionTrailSetEnable(kSelf, nullptr, false, trail);
        // Clearing both masks makes a later pause harmless: with a disable delay of 0.5 and a
        // pause delay of 1.0, the pause timer finds no bits set.
        muiEnabled = muiPaused = 0;
        message->reply = GOTimer::kReplyStop;
    } else if (message->handle == mhPauseTimer) {
        for (uint32_t trail = 0; trail < kMaxTrails; ++trail)
            if (muiPaused & Bit(trail))
                gpAPI3dObj->MotionTrailSetPause(kSelf, nullptr, true, trail);
        muiPaused = 0;
        message->reply = GOTimer::kReplyStop;
    }
    return 0;
}
