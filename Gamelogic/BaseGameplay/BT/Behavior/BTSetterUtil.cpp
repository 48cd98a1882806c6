/*
 * Sends the running object the drop message that setters issue after a write.
 */
#include "Gamelogic/BaseGameplay/BT/Behavior/BTSetterUtil.h"

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"

void BTSetterUtil::DropOwnerBehavior(const BTBaseNode& node)
{
    // The tree module is null until InitNode has recorded it.
    gpAPILogic->SendMessage(kSelf, nullptr, BehaviorTreeModule::kMsgDropBehavior, node.GetTreeModule());
}
