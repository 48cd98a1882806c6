/*
 * Runs an emitter through start, emit, fade-out and repeat as a state machine. The object's timer
 * ends the start delay, the emission and the repeat delay, while the fade-out counts its own time
 * in updates. The fade-in and the fade-out share mfElapsed and mfDuration; miRemainingPeriods and
 * muiFlags decide in the repeat state whether to emit again or leave. Leaving for good deactivates
 * the object or has it removed. InitWithParamBlock must come first, as it supplies the ranges and
 * the timer.
 */
#include "Gamelogic/Common/FX/FXEmitterModuleLifeTime.h"

#include <algorithm>

#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/FX/FXEmitter.h"
#include "Gamelogic/Common/FX/FXEmitterArgs.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kOpaque = 1.0f;
constexpr float kTransparent = 0.0f;
// TimerCreate's answer when the object gets no timer.
constexpr uint32_t kTimerTableFull = 0;

float DrawLifeRange(float min, float max)
{
    return MathUtil::smRandGen.Randf(min, max);
}

} // namespace

FXEmitterModuleLifeTime::FXEmitterModuleLifeTime() : FXEmitterModule(STATE_COUNT)
{
    SetStateFn(STATE_START, nullptr, static_cast<TransitionFn>(&FXEmitterModuleLifeTime::EnterStart), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_EMIT, static_cast<StepFn>(&FXEmitterModuleLifeTime::UpdateEmit),
               static_cast<TransitionFn>(&FXEmitterModuleLifeTime::EnterEmit),
               static_cast<TransitionFn>(&FXEmitterModuleLifeTime::ExitEmit), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_REPEAT, nullptr, static_cast<TransitionFn>(&FXEmitterModuleLifeTime::EnterRepeat),
               static_cast<TransitionFn>(&FXEmitterModuleLifeTime::ExitRepeat), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADEOUT, static_cast<StepFn>(&FXEmitterModuleLifeTime::UpdateFadeOut),
               static_cast<TransitionFn>(&FXEmitterModuleLifeTime::EnterFadeOut), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

FXEmitterModuleLifeTime::~FXEmitterModuleLifeTime()
{
    if (muiTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiTimer);
}

void FXEmitterModuleLifeTime::InitWithParamBlock(BaseObject* owner, const FXEmitterModuleLifeTimeArgs& args)
{
    mpArgs = &args;
    muiFlags = static_cast<uint16_t>(args.muiRemove != 0 ? muiFlags | kFlagRemove : muiFlags & ~kFlagRemove);
    // The timer is created once and kept when set-up runs again. A failed creation is stored as
    // kNoTimer, so the other methods have a single value to test.
    if (muiTimer == kNoTimer) {
        const uint32_t timer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kTimerId);
        muiTimer = timer != kTimerTableFull ? timer : kNoTimer;
    }
    SetNextState(STATE_START, 0);
    RegisterEmitterModuleOwner(owner);
}

void FXEmitterModuleLifeTime::Start()
{
    SetNextState(STATE_START, 0);
}

void FXEmitterModuleLifeTime::Stop()
{
    // The flag outlives the fade-out: EnterRepeat sees it and leaves instead of waiting for
    // another period.
    muiFlags |= kFlagStopping;
    SetNextState(STATE_FADEOUT, 0);
}

void FXEmitterModuleLifeTime::Kill(bool immediate)
{
    // Without arguments there is no cycle to wind down, so the object goes at once.
    if (mpArgs == nullptr) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    muiFlags |= kFlagRemove | kFlagStopping;
    // The latest call decides: a Kill that is not immediate clears a skip requested earlier,
    // provided the fade-out has not been entered yet.
    muiFlags = static_cast<uint16_t>(immediate ? muiFlags | kFlagSkipFade : muiFlags & ~kFlagSkipFade);
    SetNextState(STATE_FADEOUT, 0);
}

uint32_t FXEmitterModuleLifeTime::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == GOTimer::kMsgTimerFired) {
        const auto* timer = static_cast<const GOTimer::Message*>(data);
        if (timer != nullptr && timer->id == kTimerId)
            OnTimer();
        return 1;
    }
    if (id == kMsgKill) {
        // The object may only go from the main thread.
        if (gpAPILogic == nullptr || !gpAPILogic->IsRunningOnMainThread())
            return 0;
        // Run-time copies are killed whatever the flag says; a named object without kFlagRemove is
        // only deactivated.
        if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kNoName || (muiFlags & kFlagRemove) != 0)
            GLAPIGameObj::Kill(kSelf, nullptr);
        else
            GLAPIGameObj::Activate(kSelf, nullptr, 0);
        return 1;
    }
    return FXEmitterModule::HandleMessageWhenActive(id, data);
}

FXEmitter* FXEmitterModuleLifeTime::Emitter() const
{
    // The cast is unchecked: the owner must be an FXEmitter, and the module must be registered
    // before a state that uses it is entered or left.
    return static_cast<FXEmitter*>(GetOwner());
}

void FXEmitterModuleLifeTime::SetOpacity(float opacity) const
{
    if (gpAPIEmitter == nullptr)
        return;
    const uint32_t count = gpAPIEmitter->GetEmissionCount(kSelf, nullptr);
    for (uint32_t i = 0; i < count; ++i)
        gpAPIEmitter->SetEmissionOpacity(kSelf, nullptr, i, opacity);
}

// The timer ends the timed phases, unless another transition is already
// on its way.
void FXEmitterModuleLifeTime::OnTimer()
{
    if (muiTimer != kNoTimer)
        GLAPIGameObj::TimerReset(muiTimer);
    // A slot's request equals its state once served.
    if (GetNextState(0) != GetCurrentState(0))
        return;
    switch (GetCurrentState(0)) {
    case STATE_START:
        SetNextState(STATE_EMIT, 0);
        break;
    case STATE_EMIT:
        SetNextState(STATE_FADEOUT, 0);
        break;
    case STATE_REPEAT:
        // A negative count means the last period has been emitted; 0 and positive counts go round
        // again.
        SetNextState(miRemainingPeriods < 0 || (muiFlags & kFlagStopping) != 0 ? kLeave : STATE_EMIT, 0);
        break;
    default:
        break;
    }
}

void FXEmitterModuleLifeTime::EnterStart(uint32_t)
{
    if (mpArgs == nullptr)
        return;
    mfElapsed = 0.0f;
    mfDuration = DrawLifeRange(mpArgs->mfFadeInMin, mpArgs->mfFadeInMax);
    // A zero fade-in is marked done here, which keeps UpdateEmit from dividing by zero.
    if (mfDuration == 0.0f) {
        muiFlags |= kFlagFadeInDone;
        SetOpacity(kOpaque);
    } else {
        muiFlags &= static_cast<uint16_t>(~kFlagFadeInDone);
        SetOpacity(kTransparent);
    }
    miRemainingPeriods = static_cast<int16_t>(mpArgs->miPeriods);
    const float delay = DrawLifeRange(mpArgs->mfStartDelayMin, mpArgs->mfStartDelayMax);
    // Without a timer the start delay never ends by itself, and the module stays in this state
    // until Stop or Kill.
    if (muiTimer == kNoTimer)
        return;
    GLAPIGameObj::TimerSetInterval(muiTimer, delay);
    GLAPIGameObj::TimerStart(muiTimer);
}

void FXEmitterModuleLifeTime::EnterEmit(uint32_t)
{
    if (muiTimer == kNoTimer || mpArgs == nullptr)
        return;
    const float duration = DrawLifeRange(mpArgs->mfDurationMin, mpArgs->mfDurationMax);
    if (duration > 0.0f) {
        GLAPIGameObj::TimerSetInterval(muiTimer, duration);
        GLAPIGameObj::TimerStart(muiTimer);
    } else {
        // With the timer stopped, nothing here ends the emission until Stop or Kill requests the
        // fade-out.
        GLAPIGameObj::TimerStop(muiTimer);
    }
    Emitter()->ActivateEmission();
}

// The fade-in: mfDuration holds the fade-in duration drawn at Start.
void FXEmitterModuleLifeTime::UpdateEmit(float dt)
{
    if ((muiFlags & kFlagFadeInDone) != 0)
        return;
    mfElapsed += dt;
    // With a fade-in of 2 s, 0.5 s elapsed gives an opacity of 0.25. Once 1 is reached the done
    // flag stays set until EnterStart, so later periods of the cycle skip the fade-in.
    const float opacity = std::clamp(mfElapsed / mfDuration, kTransparent, kOpaque);
    SetOpacity(opacity);
    if (opacity == kOpaque)
        muiFlags |= kFlagFadeInDone;
}

void FXEmitterModuleLifeTime::ExitEmit(uint32_t)
{
    // A count of 3 goes to 2, 1 and then -1 over three periods. The step from 1 to -1 jumps over
    // 0, which means unlimited and is left as it is.
    if (miRemainingPeriods > 1)
        --miRemainingPeriods;
    else if (miRemainingPeriods == 1)
        miRemainingPeriods = -1;
    Emitter()->DeactivateEmission();
}

void FXEmitterModuleLifeTime::EnterRepeat(uint32_t)
{
    if (muiTimer == kNoTimer || mpArgs == nullptr)
        return;
    if ((muiFlags & kFlagStopping) != 0) {
        SetNextState(kLeave, 0);
        return;
    }
    GLAPIGameObj::TimerSetInterval(muiTimer, DrawLifeRange(mpArgs->mfRepeatDelayMin, mpArgs->mfRepeatDelayMax));
    GLAPIGameObj::TimerStart(muiTimer);
}

void FXEmitterModuleLifeTime::ExitRepeat(uint32_t next)
{
    // Only a new start or another emission resets the position; any other target ends the cycle
    // here.
    if (next == STATE_START || next == STATE_EMIT) {
        Emitter()->ResetPos();
    } else if (!mbEnding) {
        // Deactivating the object exits this state once more, from inside.
        mbEnding = true;
        Emitter()->DeactivateEmission();
        // The removal is posted, so the kill is handled as a message of its own and not in the
        // middle of this state change.
        if ((muiFlags & kFlagRemove) != 0 && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgKill, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        else if ((muiFlags & kFlagRemove) == 0)
            GLAPIGameObj::Activate(kSelf, nullptr, 0);
        mbEnding = false;
    }
    // Both flags serve a single ending; cleared here, they do not cut short a cycle started
    // afterwards. kFlagRemove stays set.
    muiFlags &= static_cast<uint16_t>(~(kFlagSkipFade | kFlagStopping));
}

// A stop that comes before the set-up has no ranges to draw from: the
// fade-out takes no time.
void FXEmitterModuleLifeTime::EnterFadeOut(uint32_t)
{
    mfDuration = 0.0f;
    mfElapsed = 0.0f;
    if (mpArgs == nullptr)
        return;
    if ((muiFlags & kFlagSkipFade) == 0)
        mfDuration = DrawLifeRange(mpArgs->mfFadeOutMin, mpArgs->mfFadeOutMax);
    const bool morePeriods = miRemainingPeriods == 0 || miRemainingPeriods > 1;
    if (morePeriods && mpArgs->muiFadeOpacity == 0 && (muiFlags & kFlagStopping) == 0)
        mfDuration = 0.0f;
}

void FXEmitterModuleLifeTime::UpdateFadeOut(float dt)
{
    mfElapsed += dt;
    // The zero test guards the division. With a fade-out of 2 s, 0.5 s elapsed gives an opacity of
    // 0.75.
    if (mpArgs != nullptr && mpArgs->muiFadeOpacity != 0 && mfDuration != 0.0f)
        SetOpacity(std::clamp(1.0f - mfElapsed / mfDuration, kTransparent, kOpaque));
    // The comparison is strict, so a zero duration ends at the first update with a positive dt.
    if (mfElapsed > mfDuration)
        SetNextState(STATE_REPEAT, 0);
}
