// The leap near: the enemy repositions itself in one leap to a free spot on
// the ground close to the hero, in front of him as the player sees him, and
// lands facing him. It hits nothing and cannot be hurt meanwhile; the leap
// animation's root motion is stretched to cover the distance to the spot.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"

class BaseEnemy;
class BXMatrix3;
class BXVector3;

class LeapNear : public AttackModule {
public:
    static constexpr uint32_t kStateLeap = 0;
    static constexpr uint32_t kStateCount = 1;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // Module argument: how far from the hero the enemy lands.
    static constexpr uint32_t kArgLeapNearDistance = 0x10;
    // The combat-zone block the enemy's arguments name, and its zone.
    static constexpr uint32_t kZoneBlockZone = 0x0C;
    // The animation kind of the leap in the enemy's list (the last one wins).
    static constexpr uint32_t kAnimKindLeapNear = 162;
    // The landing spot's rays: from this high above the hero, down this far.
    static constexpr float kfRayHeight = 1.0f;
    static constexpr float kfGroundRayLength = 50.0f;
    static constexpr uint32_t kRayFlags = 0x40;
    static constexpr uint32_t kRayEnvironmentMask = 1;
    // Shorter camera directions are not normalised.
    static constexpr float kfMinDirectionSq = 1e-12f;
    // Shorter leap animations have no travel to stretch.
    static constexpr float kfMinTravel = 1e-6f;

    explicit LeapNear(Enums::EnemyCombatModule_e kind);

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override { return false; }
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    // The landing spot and the orientation facing the hero; false when
    // there is none.
    bool GetTargetPosAndOri(BXVector3& position, BXMatrix3& orientation) const;

    ResourceHandle GetLeapAnim() const { return mhLeapAnim; }
    GameObjHandle GetCombatZone() const { return mhCombatZone; }

private:
    // True when a ray from start along vector meets the environment; the
    // point met goes to hit.
    bool RayHits(const BXVector3& start, const BXVector3& vector, BXVector3* hit) const;
    void SetTravelScale(float scale);

    void EnterLeap(uint32_t previous);
    void UpdateLeap(float dt);
    void ExitLeap(uint32_t next);

    ResourceHandle mhLeapAnim = kNoResourceHandle;
    const BaseArgs* mpArgs = nullptr;
    MoveHelper mLook;
    GameObjHandle mhCombatZone = kNoGameObjHandle;
};
