/*
 * Fires its action list on request from either an action or a message, provided a flag of its own
 * is clear. The flag starts from the argument record and is flipped by the activate and deactivate
 * actions, which are consumed here and so never reach BaseLogic.
 */
#include "Gamelogic/BaseGameplay/Trigger/RelayTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

BaseObject* GLInstanciateRelayTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<RelayTrigger>(args, first, second);
}

RelayTrigger::RelayTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    // A missing argument record leaves the relay enabled, as does a value other than 1: a field of
    // 2, for example, does not disable it.
    const uint32_t startsDisabled = args != nullptr ? args->ReadField<uint32_t>(kStartsDisabledOffset, 0) : 0;
    muiDisabled = startsDisabled == kStartsDisabled ? 1 : 0;
}

void RelayTrigger::Init()
{
    GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
}

// The activation actions switch the relay, not its object.
uint32_t RelayTrigger::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionDeactivate:
        muiDisabled = 1;
        return 1;
    case kActionActivate:
        muiDisabled = 0;
        return 1;
    case kActionFire:
        Fire();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t RelayTrigger::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgSendActions)
        return BaseLogic::HandleMessage(id, data);
    Fire();
    return 1;
}

void RelayTrigger::Fire() const
{
    // The check sits here so that actions and messages obey it alike. Both callers still return 1
    // when the relay is disabled, so the request counts as handled.
    if (muiDisabled == 0)
        TriggerHelper::Fire(GetArgs(), kListOffset);
}
