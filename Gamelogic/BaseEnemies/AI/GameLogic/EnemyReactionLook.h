// What the one-animation reactions (scream reaction, taunts, idle) share:
// how they play their animation on the reaction layer, how they turn
// towards the hero, and how they stop the enemy.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace EnemyReactionLook {

inline constexpr uint32_t kCue = 0x4E7D63B4;
inline constexpr uint32_t kOnceFlags = 0x10;
inline constexpr uint32_t kLoopFlags = 1;
inline constexpr uint8_t kTransition = 3;
inline constexpr uint32_t kTransitionFlags = 5;
inline constexpr float kfBlend = 0.2f;
inline constexpr float kfLookZoneLow = 2.5307274f;
inline constexpr float kfLookZoneHigh = 6.2831855f;
inline constexpr float kfLookSpeedLow = 9.424778f;
inline constexpr float kfLookSpeedHigh = 12.566371f;

inline void Setup(MoveHelper& look)
{
    look.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    look.SetLookAxis(BXVector3(0.0f, 1.0f, 0.0f));
    look.SetLookZone(kfLookZoneLow, kfLookZoneHigh);
    look.SetLookMaxSpeed(kfLookSpeedLow, kfLookSpeedHigh);
}

inline void Play(BaseEnemy& enemy, ResourceHandle anim, uint32_t flags, float blend, float speed)
{
    enemy.mAnimHelper.Play(kCue, anim, flags, kTransition, blend, 0.0f, speed, 1.0f, kTransitionFlags);
}

inline void Stop(const BaseEnemy& enemy)
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(enemy.mhSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
}

inline void LookAtHero(MoveHelper& look, const BaseEnemy& enemy, float dt)
{
    look.SetLookPos(PlayerData::smHeroPos.GetTranslation(), BXVector3(0.0f, 1.0f, 0.0f));
    look.UpdateLook(dt, enemy.mhSelf, false, false);
}

// The animation of the kind: the last entry of that kind in the enemy's list.
inline ResourceHandle LastOfKind(const BaseEnemy& enemy, uint32_t kind)
{
    ResourceHandle found = kNoResourceHandle;
    EnemyReactionUtil::ForEachAnim(enemy, [&](uint32_t entryKind, ResourceHandle anim) {
        if (entryKind == kind)
            found = anim;
    });
    return found;
}

} // namespace EnemyReactionLook
