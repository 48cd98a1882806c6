/*
 * Turns an activation action into the firing of one of two action lists, selected by
 * GameManager::smRescueChoice. The object deactivates itself on construction and keeps no state of
 * its own.
 */
#include "Gamelogic/BaseGameplay/Trigger/RescueChoiceTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

BaseObject* GLInstanciateRescueChoiceTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<RescueChoiceTrigger>(args, first, second);
}

RescueChoiceTrigger::RescueChoiceTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
}

uint32_t RescueChoiceTrigger::HandleAction(const ActionContext* context)
{
    if (TriggerHelper::ActionId(context) != kActionActivate)
        return BaseLogic::HandleAction(context);
    // The choice is read at each activation, so a change made between two activations takes effect
    // on the second. The action stops here instead of going on to BaseLogic, so activating this
    // trigger does not run the base handling.
    TriggerHelper::FireChoice(GetArgs(), GameManager::smRescueChoice, kValue0ListOffset, kValue1ListOffset,
                              context->mhSender);
    return 1;
}
