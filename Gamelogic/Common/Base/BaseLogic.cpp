/*
 * Answers the messages common to logic objects and hands the rest to the animation event check.
 * Work that must not run on the spot is posted to the object itself and comes back through
 * HandleMessage: a fall out of the world returns as kMsgKillSelf, a CallPostUpdate as
 * kMsgPostUpdate. Actions arrive as kMsgDoAction and go to the virtual HandleAction.
 */
#include "Gamelogic/Common/Base/BaseLogic.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/Audio/VolumeManager.h"
#include "Gamelogic/Common/Util/AnimEventUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseLogic::BaseLogic(uint32_t stateCount, const BaseArgs* args, uint32_t slotCount)
    : BaseObject(stateCount, args, false, slotCount)
{}

uint32_t BaseLogic::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgKillSelf:
        GLAPIGameObj::Kill(kSelf, nullptr);
        return 1;
    // The data points to a member function pointer, not to an object, hence the double
    // dereference.
    case kMsgDeferredCall:
        (this->*(*static_cast<CallFn*>(data)))();
        return 1;
    case kMsgPostUpdate:
        (this->*(*static_cast<StepFn*>(data)))(gpAPIEngine->GetDeltaTime(DELTA_STEP));
        return 1;
    case kMsgFellOutOfWorld:
        // Killed at the next flush, not inside the physics step.
        if (gpAPILogic)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgKillSelf, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    case kMsgSoundCueStarted:
        VolumeManager::HandleCueStart();
        return 1;
    case kMsgDoAction:
        return HandleAction(static_cast<const ActionContext*>(data));
    default:
        return AnimEventUtil::CheckAnimEventForFxAndSound(GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr, id, data);
    }
}

uint32_t BaseLogic::HandleAction(const ActionContext* context)
{
    // The action's type id is read next, so a context without an action record is reported as not
    // handled.
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionActivate:
        GLAPIGameObj::Activate(kSelf, nullptr, 1);
        return 1;
    case kActionDeactivate:
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
        return 1;
    default:
        return 0;
    }
}

void BaseLogic::CallPostUpdate(EngineStates_e phase, StepFn fn)
{
    // The payload is the member pointer itself, which the kMsgPostUpdate case casts back to
    // StepFn; both sides must agree on that type.
    if (gpAPILogic)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgPostUpdate, &fn, sizeof(fn), phase);
}
