/*
 * Publishes the combat values under hashed names and gives them their start values. The
 * constructor registers the address of each listed field, so a value that enemy code writes to a
 * field needs no second copy for the trees. Those addresses point into this object and hold only
 * while it stays where it is. IsHeroInUnreachableState uses none of the fields: it reads the
 * hero's flags, and where needed the slot manager, afresh at each call.
 */
#include "Gamelogic/BaseEnemies/AI/EnemyCombatKnowledgeBank.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

constexpr uint32_t kMaxNameLength = 256;
// Hero states no enemy can reach him in, whatever the combat slots say.
constexpr uint32_t kHeroUnreachableFlags = 0x990;
// Outweighs a no from the slot manager, but not the flags above.
constexpr uint32_t kHeroReachableFlag = 0x8;

} // namespace

EnemyCombatKnowledgeBank::EnemyCombatKnowledgeBank() : BaseKnowledgeBank(Enums::KNOWLEDGEBANKTYPE_ENEMYCOMBAT)
{
    using namespace Enums;
    constexpr auto kFloat = KNOWLEDGEBANKPROPERTYTYPE_FLOAT;
    constexpr auto kInt = KNOWLEDGEBANKPROPERTYTYPE_INT;
    // The address carries no type, so meType must match the field it points to. The yes/no values
    // are int fields because they are published as kInt.
    struct Published {
        const char* mpcName;
        KnowledgeBankPropertyType_e meType;
        void* mpAddress;
    };
    // In the order the trees' data expects them.
    const Published published[] = {
        {"fDistanceFromHero", kFloat, &mfDistanceFromHero},
        {"fLifePercentageLeft", kFloat, &mfLifePercentageLeft},
        {"TimeInCloseRange", kFloat, &mfTimeInCloseRange},
        {"TimeSinceFrontCone", kFloat, &mfTimeSinceFrontCone},
        {"fHeroLifePercentageLeft", kFloat, &mfHeroLifePercentageLeft},
        {"TimerNormalAttack", kFloat, &mfTimerNormalAttack},
        {"TimerSpecialAttack", kFloat, &mfTimerSpecialAttack},
        {"TimerSignature", kFloat, &mfTimerSignature},
        {"iConsecutiveHitReceive", kInt, &miConsecutiveHitReceive},
        {"iConsecutiveBlock", kInt, &miConsecutiveBlock},
        {"bIsHovering", kInt, &mbIsHovering},
        {"bHeroReachable", kInt, &mbHeroReachable},
        {"bCanUseSpecial", kInt, &mbCanUseSpecial},
        {"bDoingMeleeAttack", kInt, &mbDoingMeleeAttack},
        {"bCounterComplete", kInt, &mbCounterComplete},
        {"bSpecialEvadeComplete", kInt, &mbSpecialEvadeComplete},
        {"iHitsDodgedCount", kInt, &miHitsDodgedCount},
        {"CanUseStunGrenade", kInt, &mbCanUseStunGrenade},
        {"bChargeAborted", kInt, &mbChargeAborted},
        {"bStunGrenadeFailed", kInt, &mbStunGrenadeFailed},
        {"bStunGrenadeSuccess", kInt, &mbStunGrenadeSuccess},
        {"bStunGrenadeLaunched", kInt, &mbStunGrenadeLaunched},
        {"bTryingToHide", kInt, &mbTryingToHide},
        {"bCanTeleport", kInt, &mbCanTeleport},
        {"iPiranhaCount", kInt, &miPiranhaCount},
        {"iCurrentPhase", kInt, &miCurrentPhase},
    };
    for (const Published& entry : published) {
        // The call stands outside the assert, so the field is published even where the assert
        // compiles to nothing.
        const bool exposed = ExposeProperty(gpAPIString->GenerateCRC(entry.mpcName), {entry.meType, entry.mpAddress});
        BU_ASSERT(exposed, "the combat bank's table holds every published field");
        (void)exposed;
    }
}

// Repeats the member initialisers of the class, so a start value has to be changed in both places.
// Reachable and can-teleport start at 1, the other yes/no values at 0.
void EnemyCombatKnowledgeBank::Reset()
{
    mfDistanceFromHero = kfFarAway;
    mfTimeInCloseRange = 0.0f;
    mfUnpublishedWord = 0.0f;
    miConsecutiveHitReceive = 0;
    miConsecutiveBlock = 0;
    muiUnpublishedByte = 0;
    mbCanUseStunGrenade = 0;
    mbIsHovering = 0;
    mbHeroReachable = 1;
    mbCanUseSpecial = 0;
    mbDoingMeleeAttack = 0;
    mfLifePercentageLeft = kfFullPercentage;
    mfHeroLifePercentageLeft = kfFullPercentage;
    mfTimerNormalAttack = 0.0f;
    mfTimerSpecialAttack = 0.0f;
    mfTimerSignature = 0.0f;
    mbCounterComplete = 0;
    mbSpecialEvadeComplete = 0;
    miHitsDodgedCount = 0;
    mbChargeAborted = 0;
    mbStunGrenadeFailed = 0;
    mbStunGrenadeSuccess = 0;
    mbStunGrenadeLaunched = 0;
    mauiUnpublishedWords[0] = 0;
    mauiUnpublishedWords[1] = 0;
    mbTryingToHide = 0;
    mbCanTeleport = 1;
    miPiranhaCount = 0;
    miCurrentPhase = kNoPhase;
}

bool EnemyCombatKnowledgeBank::IsHeroInUnreachableState() const
{
    const uint32_t heroFlags = PlayerData::smuiHeroStateFlags;
    if ((heroFlags & kHeroUnreachableFlags) != 0)
        return true;
    // With hero flags 0x8 he counts as reachable whatever the slots say; with 0 the slot manager
    // decides; with 0x18 the test above has already returned true, because 0x10 is one of the bits
    // in 0x990.
    return !CombatSlotManager::IsHeroReachable() && (heroFlags & kHeroReachableFlag) == 0;
}
