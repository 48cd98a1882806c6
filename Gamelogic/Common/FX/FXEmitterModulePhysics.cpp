/*
 * Arms the emitter's physics body for contact messages and turns the first contact into trigger
 * actions. Start clears the one-shot latch, flags every collision primitive and enters the active
 * state; from there the message handler does the work and sets the latch. InitWithParamBlock has
 * to come first, and its block must stay alive, because only the address is kept and the actions
 * are read from it at contact time.
 */
#include "Gamelogic/Common/FX/FXEmitterModulePhysics.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSBody.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/FX/FXEmitter.h"
#include "Gamelogic/Main/SelfHandle.h"

FXEmitterModulePhysics::FXEmitterModulePhysics() : FXEmitterModule(STATE_COUNT)
{
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void FXEmitterModulePhysics::InitWithParamBlock(BaseObject* owner, const BaseArgs& args)
{
    mpArgs = &args;
    RegisterEmitterModuleOwner(owner);
}

void FXEmitterModulePhysics::Start()
{
    // Without a body or the physics interface the state is not entered and the latch keeps its
    // value.
    if (!GLAPIGameObj::HasPhysic(kSelf, nullptr) || gpAPIPhysic == nullptr)
        return;
    mucTriggered = 0;
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, i, kEnvironmentCollisionFlag);
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, i, kPrimitiveFlags);
    }
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateNeverSleeps);
    SetNextState(STATE_ACTIVE, 0);
}

void FXEmitterModulePhysics::Stop()
{
    SetNextState(kFirstSpecialState, 0);
}

uint32_t FXEmitterModulePhysics::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id != kMsgContactObject && id != kMsgContactEnvironment)
        return FXEmitterModule::HandleMessageWhenActive(id, data);
    // Contacts are consumed even when nothing fires, so the base handler does not see them.
    if (mucTriggered != 0 || mpArgs == nullptr)
        return 1;
    // Latched before sending, so a contact raised while the actions run cannot fire them again.
    mucTriggered = 1;
    TriggerUtil::SendActions(*mpArgs, GLArgBlockArray<GLActionArgs>::At(*mpArgs, kArgContactActions), nullptr,
                             TriggerDebugInfo{});
    if (mpArgs->ReadField<uint32_t>(kArgStopOnContact, 0) != 0 && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, FXEmitter::kMsgStop, nullptr);
    return 1;
}
