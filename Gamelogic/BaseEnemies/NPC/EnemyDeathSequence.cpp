/*
 * Mixes queued and immediate messages to retire an enemy while its last hit is still being
 * handled. Some calls use the enemy's handle and others kSelf, so it must be called from the dying
 * enemy's own code, where both mean the same object.
 */
#include "Gamelogic/BaseEnemies/NPC/EnemyDeathSequence.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace EnemyDeathSequence {

namespace {

// Collision flag that disables the key primitive of a dead enemy.
constexpr uint32_t kCollisionDisabled = 4;

} // namespace

void Run(BaseEnemy& enemy)
{
    // Without the logic API none of the steps runs, the physics one included.
    if (gpAPILogic == nullptr)
        return;
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgNotTargetable,
                            &enemy.mhSelf, sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
    // Twice, as the enemy may have been listed twice.
    WebshotTargetModule::UnregisterTarget(enemy.mhSelf);
    WebshotTargetModule::UnregisterTarget(enemy.mhSelf);
    // SendMessage runs the enemy's own handler on the spot, so it is skipped during destruction
    // and on an inactive object.
    if (!gpAPILogic->IsInDestructor() && GLAPIGameObj::IsActive(kSelf, nullptr)) {
        uint32_t health = 0;
        gpAPILogic->SendMessage(kSelf, nullptr, BaseEnemy::kMsgAskHealth, &health);
    }
    ManagerMessaging::SendOrPost(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgUnregister,
                                 &enemy.mhSelf, sizeof(enemy.mhSelf), false);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, enemy.muiKeyPrimitive, kCollisionDisabled);
}

} // namespace EnemyDeathSequence
