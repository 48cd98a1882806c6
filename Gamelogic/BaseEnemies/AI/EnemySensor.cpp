/*
 * Derives an enemy's distances, timers and reachability from the AI bank and the hero's position,
 * then probes the ground below the enemy. Update takes the position and the target from the AI
 * bank, so that bank must be current before the call. The bounding sphere it fetches goes to
 * UpdateGroundDetection, which measures height from the sphere's centre. The results stay in the
 * enemy and combat banks for other code to read.
 */
#include "Gamelogic/BaseEnemies/AI/EnemySensor.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/EnemyCombatKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// The ground probe meets static geometry only and stops at its first
// contact.
constexpr unsigned int kProbeFlags = 0x40;
constexpr unsigned int kProbeObjectMask = 0x10;
constexpr unsigned int kProbeEnvironmentMask = 1;

} // namespace

void EnemySensor::Update(float dt, AIBaseKnowledgeBank& ai, EnemyKnowledgeBank& enemy, EnemyCombatKnowledgeBank& combat)
{
    enemy.mvPosition = ai.mvPosition;
    const BXVector3 toHero = PlayerData::smHeroPos.GetTranslation() - ai.mvPosition;
    const float squared = toHero.SquaredLength();
    const float distance = std::sqrt(squared);
    enemy.mfDistanceToHeroSq = squared;
    combat.mfDistanceFromHero = distance;
    // Counts unbroken time only: at 4.0 the step is still added, at 4.1 the timer falls back to 0.
    combat.mfTimeInCloseRange = distance <= kfCloseRange ? combat.mfTimeInCloseRange + dt : 0.0f;
    combat.mfTimeSinceFrontCone += dt;
    // An enemy whose target is not the hero gets 1 here, without asking about the hero's state.
    combat.mbHeroReachable =
        ai.mhTarget == PlayerData::smPlayerInfo.mhHero ? (combat.IsHeroInUnreachableState() ? 0 : 1) : 1;
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->GetBSphere(enemy.mhOwner, nullptr, &centre, &radius);
    UpdateGroundDetection(enemy, centre, radius);
}

void EnemySensor::UpdateGroundDetection(EnemyKnowledgeBank& bank, const BXVector3& centre, float radius)
{
    if ((bank.muiStateFlags & EnemyKnowledgeBank::kFlagGroundDetection) == 0)
        return;
    // The probe starts 0.25 above the centre and reaches 4 down from there, so it ends 3.75 below
    // the centre.
    const BXVector3 start(centre.x, centre.y + kfGroundProbeLift, centre.z);
    const BXVector3 ray(0.0f, -kfGroundProbeLength, 0.0f);
    PSRayIntersectionOut hit;
    PhysicUtil::Raycast(start, ray, kfGroundProbeRadius, kProbeObjectMask, kProbeEnvironmentMask, bank.mhOwner, hit,
                        kProbeFlags);
    // No ground within reach: the height is set to the full probe length, and the enemy is told on
    // each such update, not just the first.
    if (hit.result == PSRayIntersectionOut::kResultNone) {
        bank.mfHeightAboveGround = kfGroundProbeLength;
        bank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagOnGround;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(bank.mhOwner, nullptr, BaseEnemy::kMsgTooFarFromGround, nullptr);
        return;
    }
    // Takes the lift off again: a hit at fraction 0.5 gives 0.5 * 4 - 0.25 = 1.75. Below fraction
    // 0.0625 the result would be negative, so it is held at 0.
    bank.mfHeightAboveGround = std::max(0.0f, hit.fraction * kfGroundProbeLength - kfGroundProbeLift);
    // The height is measured from the centre, so the radius is part of the limit. With radius 1
    // the limit is 1.5: a height of 1.75 is off the ground, while 1.35 is on it if the surface is
    // flat enough.
    if (bank.mfHeightAboveGround < radius + kfOnGroundMargin && hit.normal.y > kfGroundMinNormalY)
        bank.muiStateFlags |= EnemyKnowledgeBank::kFlagOnGround;
    else
        bank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagOnGround;
}
