/*
 * Plays an effect's action lists against a clock that begins with the emission period. Start
 * rewinds the clock and the event cursor and fires the start list at once; UpdateActive then adds
 * up time and fires whatever has come due. Stop fires the end list and touches neither the clock
 * nor the state.
 */
#include "Gamelogic/Common/FX/FXEmitterModuleEvents.h"

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"

namespace {

using Events = GLArgBlockArray<BaseArgs>;
using Actions = GLArgBlockArray<GLActionArgs>;

} // namespace

FXEmitterModuleEvents::FXEmitterModuleEvents() : FXEmitterModule(STATE_COUNT)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&FXEmitterModuleEvents::UpdateActive), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void FXEmitterModuleEvents::InitWithParamBlock(BaseObject* owner, const BaseArgs& args)
{
    mpArgs = &args;
    RegisterEmitterModuleOwner(owner);
}

// The list at offset of the record within, which lies inside the
// arguments; fired with no action context.
void FXEmitterModuleEvents::Fire(uint32_t offset, const BaseArgs& within) const
{
    TriggerUtil::SendActions(*mpArgs, Actions::At(within, offset), nullptr, TriggerDebugInfo{});
}

void FXEmitterModuleEvents::Start()
{
    if (mpArgs == nullptr)
        return;
    mfElapsed = 0.0f;
    muiNextEvent = 0;
    SetNextState(STATE_ACTIVE, 0);
    Fire(kArgStartActions, *mpArgs);
}

void FXEmitterModuleEvents::Stop()
{
    if (mpArgs != nullptr)
        Fire(kArgEndActions, *mpArgs);
}

// Events are read only while their records hold a time and an action list.
void FXEmitterModuleEvents::UpdateActive(float dt)
{
    if (mpArgs == nullptr)
        return;
    mfElapsed += dt;
    const Events& events = Events::At(*mpArgs, kArgEvents);
    const uint32_t count = events.GetCount(*mpArgs, kEventRecordSize);
    // One step can fire several events: with times 0.1, 0.2 and 0.5 and 0.3 s elapsed, the first
    // two fire and the third waits. The first later event ends the loop, which is why the times
    // must ascend.
    while (muiNextEvent < count) {
        const BaseArgs& event = *events.Get(muiNextEvent);
        if (event.ReadField<float>(kEventTime, 0.0f) > mfElapsed)
            break;
        ++muiNextEvent;
        Fire(kEventActions, event);
    }
    // An empty list leaves on the first update; Start enters the state again for the next period.
    if (muiNextEvent >= count)
        SetNextState(kFirstSpecialState, 0);
}
