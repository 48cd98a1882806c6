/*
 * Sends a hit record to a victim as a message, after checking the victim's group mask.
 */
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"

bool HitData::PostHit(GameObjHandle victim, const HitData& hit)
{
    if ((gpAPIGameObj->GetGroupMask(victim, nullptr) & kGroupCanBeHit) == 0)
        return false;
    gpAPILogic->PostMessage(victim, nullptr, kMsgHit, &hit, sizeof(HitData), ENGINE_STATE_CURRENT_PHASE);
    // True means the message was posted, not that damage was dealt.
    return true;
}
