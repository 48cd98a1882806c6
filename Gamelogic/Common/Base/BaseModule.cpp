/*
 * Ties a module to an owner and sorts the messages it receives. RegisterOwner must come first,
 * because HandleMessage refuses everything while mpOwner is null. After that the enable, disable,
 * post-update and action messages are handled whether or not the module is active, and other
 * messages reach HandleMessageWhenActive only while kFlagActive is set. The virtual handlers here
 * do nothing, leaving the behaviour to derived classes.
 */
#include "Gamelogic/Common/Base/BaseModule.h"

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseModule::BaseModule(uint32_t stateCount, uint32_t slotCount) : BaseObject(stateCount, nullptr, true, slotCount) {}

BaseModule::~BaseModule()
{
    if (IsRegisteredWithOwner())
        UnregisterOwner(kSelf);
}

uint32_t BaseModule::HandleMessage(uint32_t id, void* data)
{
    if (mpOwner == nullptr)
        return 0;
    switch (id) {
    case LogicModuleEnabled_MsgData::kMsgId: {
        // Activate takes a reference, so a message without data gets an empty local record to bind
        // to.
        LogicModuleEnabled_MsgData none{nullptr};
        Activate(data ? *static_cast<LogicModuleEnabled_MsgData*>(data) : none);
        return 1;
    }
    case LogicModuleDisabled_MsgData::kMsgId: {
        LogicModuleDisabled_MsgData none{nullptr};
        Deactivate(data ? *static_cast<LogicModuleDisabled_MsgData*>(data) : none);
        return 1;
    }
    case kMsgModulePostUpdate: {
        // Meant for one module: the others let it travel on.
        const auto* call = static_cast<const PostUpdateMsgData*>(data);
        // The message goes to the whole object, so the target pointer tells its modules apart.
        if (call->mpTarget != this)
            return 0;
        (this->*call->mFn)(gpAPIEngine->GetDeltaTime(DELTA_STEP));
        return 1;
    }
    case kMsgDoAction:
        return HandleAction(static_cast<const ActionContext*>(data));
    default:
        return HasFlags(kFlagActive) ? HandleMessageWhenActive(id, data) : 0;
    }
}

void BaseModule::Activate(LogicModuleEnabled_MsgData&) {}

void BaseModule::Deactivate(LogicModuleDisabled_MsgData&) {}

uint32_t BaseModule::HandleMessageWhenActive(uint32_t, void*)
{
    return 0;
}

uint32_t BaseModule::HandleAction(const ActionContext*)
{
    return 0;
}

void BaseModule::RegisterOwner(BaseObject* owner, BaseObject* messageOwner, GameObjHandle object)
{
    mpOwner = owner;
    mpMessageOwner = messageOwner ? messageOwner : owner;
    if (gpAPILogic) {
        // The module is registered before its messages are enabled; UnregisterOwner undoes the two
        // in reverse order.
        gpAPILogic->RegisterObjectModule(object, nullptr, this, owner, "");
        gpAPILogic->EnableObjectModuleMessage(object, nullptr, this);
    }
    muiModuleFlags |= kModuleFlagRegistered;
}

void BaseModule::UnregisterOwner(GameObjHandle object)
{
    // Makes a repeated call harmless: the flag is cleared at the end, so the second one returns
    // here.
    if (!IsRegisteredWithOwner())
        return;
    mpOwner = nullptr;
    mpMessageOwner = nullptr;
    if (gpAPILogic) {
        gpAPILogic->DisableObjectModuleMessage(object, nullptr, this);
        gpAPILogic->UnregisterObjectModule(object, nullptr, this);
    }
    muiModuleFlags &= ~kModuleFlagRegistered;
}

void BaseModule::CallPostUpdate(EngineStates_e phase, StepFn fn)
{
    // Carries this along with fn, because kSelf names only the game object and not the module that
    // asked.
    const PostUpdateMsgData call{this, fn};
    if (gpAPILogic)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgModulePostUpdate, &call, sizeof(call), phase);
}
