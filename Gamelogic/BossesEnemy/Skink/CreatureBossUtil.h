// Small steps the creature mini bosses share: events posted to themselves,
// the button prompt they take down, hit-damage blocks embedded in their
// parameter blocks, area blasts and the synchronisation type of the hero's
// combat-sync request.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class CreatureBossUtil {
public:
    // The synchronisation type the mini-boss handling accepts from the hero.
    static constexpr uint32_t kSyncTypeAccepted = 12;

    // The enemy event, posted to the running object for the next flush.
    static void PostEventToSelf(uint8_t event);
    // Takes the HUD's button prompt of priority 0 down.
    static void RemoveButtonPrompt();
    // The hit-damage block a u16 offset at field (counted from the field)
    // leads to; null when the offset is 0 or the block does not lie whole
    // inside its parameter block.
    static const ParamDescBlocks::HitDamageArgs* EmbeddedHitDamage(const BaseArgs& block, uint32_t field);
    // An immediate area blast of the block's radius (its second setting)
    // around centre with the block's hit type and difficulty damage.
    static void ExecuteBlast(GameObjHandle owner, const BXVector3& centre, const ParamDescBlocks::HitDamageArgs& block,
                             uint32_t targetMask, uint32_t requestKind);
    // The synchronisation type of a combat-sync request payload.
    static uint32_t SyncType(const void* request);
};
