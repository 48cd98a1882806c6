/*
 * Chooses between two action lists by GameManager::smkFlowType, read at the moment of activation.
 * An action and a message lead to the same FireChoice call and differ only in where the sender
 * comes from. Both return 1 once handled, and other ids go to BaseLogic.
 */
#include "Gamelogic/BaseGameplay/Trigger/FlowChoiceTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

BaseObject* GLInstanciateFlowChoiceTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FlowChoiceTrigger>(args, first, second);
}

FlowChoiceTrigger::FlowChoiceTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
}

uint32_t FlowChoiceTrigger::HandleAction(const ActionContext* context)
{
    if (TriggerHelper::ActionId(context) != kActionActivate)
        return BaseLogic::HandleAction(context);
    // The action brings its sender in the context, which is read only after the id has matched.
    TriggerHelper::FireChoice(GetArgs(), GameManager::smkFlowType, kValue0ListOffset, kValue1ListOffset,
                              context->mhSender);
    return 1;
}

uint32_t FlowChoiceTrigger::HandleMessage(uint32_t id, void* data)
{
    if (id != TriggerHelper::kMsgActivate)
        return BaseLogic::HandleMessage(id, data);
    // A message has no context, so the sender is asked of the logic API; without that API the
    // lists are fired with kNoGameObjHandle.
    const GameObjHandle sender = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
    TriggerHelper::FireChoice(GetArgs(), GameManager::smkFlowType, kValue0ListOffset, kValue1ListOffset, sender);
    return 1;
}
