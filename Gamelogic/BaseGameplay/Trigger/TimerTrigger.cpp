/*
 * Runs a countdown as a small state machine: actions and messages request a state, the Enter
 * functions fire the matching action list, and the active update spends the time and fires timed
 * events. Elapsed time is not stored but derived as mfTotal - mfRemaining; Restart sets both to
 * the same value to begin a run from zero. Requests are judged by the next state, so one that is
 * still pending already counts. A checkpoint saves the next state and the time left, from which
 * PostInit resumes a running timer.
 */
#include "Gamelogic/BaseGameplay/Trigger/TimerTrigger.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr float kNoDuration = 0.0f;
constexpr size_t kRemainingSavedAt = sizeof(uint32_t);

// Posts instead of acting directly, so that HandleMessage switches the object on or off later and
// not in the middle of handling an action.
void PostToSelf(uint32_t id)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(TriggerHelper::kSelf, nullptr, id, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

BaseObject* GLInstanciateTimerTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<TimerTrigger>(args, first, second);
}

// Built in no state: nothing runs until a start or a restored checkpoint.
TimerTrigger::TimerTrigger(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_STOPPED, nullptr, static_cast<TransitionFn>(&TimerTrigger::EnterStopped), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&TimerTrigger::UpdateActive),
               static_cast<TransitionFn>(&TimerTrigger::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DONE, nullptr, static_cast<TransitionFn>(&TimerTrigger::EnterDone), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(TriggerHelper::kSelf, nullptr, TriggerHelper::kGroupCheckpoint);
    Restart();
}

void TimerTrigger::PostInit()
{
    const uint8_t* saved = TriggerHelper::GetCommitted(kSavedSize);
    if (saved == nullptr)
        return;
    const uint32_t state = TriggerHelper::ReadU32(saved);
    // A looping timer saved in Done was about to start over, so it counts as running; other saved
    // states restore nothing. A timer that was already started keeps its own time.
    const bool resumes = state == STATE_ACTIVE || (state == STATE_DONE && Loops());
    if (!resumes || IsActiveState())
        return;
    mfRemaining = TriggerHelper::ReadF32(saved + kRemainingSavedAt);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

uint32_t TimerTrigger::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionStart:
        // A start from Stopped resumes with the time left.
        if (GLAPIGameObj::IsActive(TriggerHelper::kSelf, nullptr) && !IsActiveState())
            SetNextState(STATE_ACTIVE, kExecutingSlot);
        return 1;
    case kActionStop:
        if (IsActiveState())
            SetNextState(STATE_STOPPED, kExecutingSlot);
        return 1;
    case kActionFinish:
        if (IsActiveState())
            SetNextState(STATE_DONE, kExecutingSlot);
        return 1;
    // Draws a new duration but leaves the state alone: a running timer goes on from zero elapsed
    // time, and its events can fire again.
    case kActionReset:
        Restart();
        return 1;
    case kActionDeactivate:
        PostToSelf(TriggerHelper::kMsgDeActivate);
        return 1;
    case kActionActivate:
        PostToSelf(TriggerHelper::kMsgActivate);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t TimerTrigger::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case TriggerHelper::kMsgDeActivate:
        GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
        // Goes to no state at all, so unlike a stop this fires no list. mfRemaining is kept, and a
        // later start goes on from it.
        SetNextState(kNoState, kExecutingSlot);
        return 1;
    case TriggerHelper::kMsgActivate:
        // Switches the object on; the timer itself waits for a start.
        if (!GLAPIGameObj::IsActive(TriggerHelper::kSelf, nullptr))
            GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kActivate);
        return 1;
    case kMsgGetTime:
        if (data != nullptr)
            TriggerHelper::WriteF32(static_cast<uint8_t*>(data), mfRemaining);
        return 1;
    case TriggerHelper::kMsgCheckpointReached:
        Save();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void TimerTrigger::EnterStopped(uint32_t)
{
    TriggerHelper::Fire(GetArgs(), kStoppedListOffset);
}

// Fires on each entry, be it a first start, a resume, a new loop or a restored checkpoint.
void TimerTrigger::EnterActive(uint32_t)
{
    TriggerHelper::Fire(GetArgs(), kStartedListOffset);
}

// An event fires in the update whose elapsed span [before, after) holds its
// time; an event at the very end fires in the update that ends the timer.
void TimerTrigger::UpdateActive(float step)
{
    const float before = mfTotal - mfRemaining;
    mfRemaining -= step;
    const float after = mfTotal - mfRemaining;
    const BaseArgs* args = GetArgs();
    const unsigned count = TriggerHelper::SubRecordCount(args, kTimedEventsOffset);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* event = TriggerHelper::SubRecord(args, kTimedEventsOffset, i);
        const float time = event->ReadField<float>(kEventTimeOffset, kNoDuration);
        // With a total of 10, 7.5 left and a step of 0.5 the span is [2.5, 3): an event at 2.5
        // fires now, one at 3 in the next update. The second test covers a step that lands exactly
        // on the total, since no later update of this run would reach an event at 10.
        if (time >= before && (after > time || (time == after && after == mfTotal)))
            TriggerHelper::Fire(args, event, kEventListOffset);
    }
    if (mfRemaining <= 0.0f) {
        mfRemaining = 0.0f;
        SetNextState(STATE_DONE, kExecutingSlot);
    }
}

void TimerTrigger::EnterDone(uint32_t)
{
    TriggerHelper::Fire(GetArgs(), kTimeUpListOffset);
    if (!Loops())
        return;
    Restart();
    // The time-up list may itself have started the timer again; then no second request is made.
    if (!IsActiveState())
        SetNextState(STATE_ACTIVE, kExecutingSlot);
}

float TimerTrigger::RollDuration() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return kNoDuration;
    const float duration = args->ReadField<float>(kDurationOffset, kNoDuration);
    if (args->ReadField<uint32_t>(kRandomOffset, 0) == 0)
        return duration;
    // Without a maximum in the record both bounds are the duration, so the draw gives just that.
    return TriggerHelper::RandRange(duration, args->ReadField<float>(kMaxDurationOffset, duration));
}

void TimerTrigger::Restart()
{
    mfTotal = RollDuration();
    mfRemaining = mfTotal;
}

bool TimerTrigger::Loops() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr && args->ReadField<uint32_t>(kLoopOffset, 0) != 0;
}

void TimerTrigger::Save() const
{
    uint8_t* memory = TriggerHelper::GetMemory(kSavedSize);
    if (memory == nullptr)
        return;
    // The layout must match what PostInit reads: state at byte 0, time left at byte 4.
    TriggerHelper::WriteU32(memory, GetNextState(kExecutingSlot));
    TriggerHelper::WriteF32(memory + kRemainingSavedAt, mfRemaining);
}
