/*
 * Runs a short wait and then, in fade-out mode, watches the object's opacity until it can switch
 * the owner off. Activate or the start action requests STATE_FADE, whose entry clears the timer
 * and whose step counts the delay. That step then requests either STATE_FADING_OUT or no state at
 * all. Settings are read from the argument record each time they are needed, so the timer and the
 * done flag are the module's own running data.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectFade.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectFade::Args;

} // namespace

uint32_t CompositeObjectFadeCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectFade, Args>(buffer, args);
}

CompositeObjectFade::CompositeObjectFade(const Args* args) : CompositeObjectBaseModule(STATE_COUNT, 1), mpArgs(args)
{
    SetStateFn(STATE_FADE, static_cast<StepFn>(&CompositeObjectFade::UpdateFade),
               static_cast<TransitionFn>(&CompositeObjectFade::EnterFade), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADING_OUT, static_cast<StepFn>(&CompositeObjectFade::UpdateFadingOut), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

uint32_t CompositeObjectFade::Word(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

CompositeObject* CompositeObjectFade::Owner() const
{
    return static_cast<CompositeObject*>(GetOwner());
}

void CompositeObjectFade::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    // Without the start flag the module stays stateless until kActionStart arrives.
    SetNextState(Word(kArgStartAtActivation) != 0 ? STATE_FADE : kNoState, 0);
}

void CompositeObjectFade::EnterFade(uint32_t)
{
    mfTimer = 0.0f;
    mbDone = false;
}

void CompositeObjectFade::UpdateFade(float dt)
{
    const float delay = mpArgs != nullptr ? mpArgs->ReadField<float>(kArgDelay, 0.0f) : 0.0f;
    // The timer is tested before it grows, so a delay of 0 ends on the first step. With a delay of
    // 1.0 and steps of 0.5 the third step ends it. The flag limits the request to one per entry,
    // even if this step runs again before the change takes hold.
    if (mfTimer >= delay && !mbDone) {
        mbDone = true;
        SetNextState(Word(kArgMode) == kModeFadeOut ? STATE_FADING_OUT : kNoState, 0);
    }
    if (mfTimer < delay)
        mfTimer += dt;
}

void CompositeObjectFade::UpdateFadingOut(float)
{
    if (gpAPI3dObj->GetObjectOpacity(kSelf, nullptr) < kFadedOut) {
        // A missing owner only skips the switch-off; the state is left either way, so the opacity
        // is not polled further.
        if (CompositeObject* owner = Owner())
            owner->Deactivate();
        SetNextState(kNoState, 0);
    }
}

uint32_t CompositeObjectFade::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr && context->mpAction->muiTypeId == kActionStart) {
        SetNextState(STATE_FADE, 0);
        return 1;
    }
    return CompositeObjectBaseModule::HandleAction(context);
}
