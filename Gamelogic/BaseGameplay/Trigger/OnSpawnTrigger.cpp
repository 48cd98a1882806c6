/*
 * Fires one list when the object counts as spawned and another on destruction, with mbSpawned
 * linking the two. PostInit either posts kMsgAfterPostInit to the object itself or joins the
 * post-respawn group and posts nothing. In both cases the spawn happens only when HandleMessage
 * receives that message.
 */
#include "Gamelogic/BaseGameplay/Trigger/OnSpawnTrigger.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

BaseObject* GLInstanciateOnSpawnTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<OnSpawnTrigger>(args, first, second);
}

OnSpawnTrigger::OnSpawnTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args) {}

OnSpawnTrigger::~OnSpawnTrigger()
{
    // An object destroyed before its spawn message was handled fires nothing.
    if (mbSpawned)
        TriggerHelper::Fire(GetArgs(), kDestroyListOffset);
}

// Without the hero to wait for, the spawn comes at the next flush, after
// every object of the package has run PostInit.
void OnSpawnTrigger::PostInit()
{
    const BaseArgs* args = GetArgs();
    const bool waits = args != nullptr && args->ReadField<uint32_t>(kWaitForHeroOffset, 0) != 0;
    // The wait applies only while the hero is not yet respawned; otherwise the object takes the
    // same path as one that does not wait.
    if (waits && GameManager::smuiSpawnStatus != GameManager::SPAWNSTATUS_RESPAWNED) {
        GLAPIGameObj::AddGroupMask(TriggerHelper::kSelf, nullptr, TriggerHelper::kGroupPostRespawn);
        return;
    }
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(TriggerHelper::kSelf, nullptr, TriggerHelper::kMsgAfterPostInit, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
}

uint32_t OnSpawnTrigger::HandleMessage(uint32_t id, void* data)
{
    if (id != TriggerHelper::kMsgAfterPostInit)
        return BaseLogic::HandleMessage(id, data);
    // An inactive object swallows the message: it keeps its group membership, and mbSpawned stays
    // false, so the destroy list is held back too.
    if (!GLAPIGameObj::IsActive(TriggerHelper::kSelf, nullptr))
        return 1;
    // Leaving the group keeps later broadcasts to it from firing the spawn list again.
    GLAPIGameObj::RemoveGroupMask(TriggerHelper::kSelf, nullptr, TriggerHelper::kGroupPostRespawn);
    TriggerHelper::Fire(GetArgs(), kSpawnListOffset);
    mbSpawned = true;
    return 1;
}
