// The area attack: the enemy plays one area animation, turning towards
// where its target is heading; an animation event sets off a blast the
// area-effect manager applies to everything within a radius of the enemy,
// another brushes the hero aside with a harmless hit in some of his states.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"

class AnimTreeHelper;
class BaseEnemy;

class AoeAttack : public AttackModule {
public:
    static constexpr uint32_t kStateAoe = 0;
    static constexpr uint32_t kStateCount = 1;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;

    // Leaf block.
    static constexpr uint32_t kArgParamsId = 0x10;
    static constexpr uint32_t kArgAnimId = 0x14;
    static constexpr uint32_t kArgActionsId = 0x18;
    // Animation block.
    static constexpr uint32_t kAnimName = 0x0C;
    // Action block.
    static constexpr uint32_t kActionsStart = 0x0C;
    static constexpr uint32_t kActionsEnd = 0x10;
    // Area parameter block.
    static constexpr uint32_t kParamsRadius = 0x0C;
    static constexpr uint32_t kParamsHitId = 0x10;
    static constexpr uint32_t kParamsBlockedByWalls = 0x14;
    static constexpr uint32_t kParamsTurnToTarget = 0x18;
    static constexpr uint32_t kParamsSyncDuringAoe = 0x1C;
    static constexpr uint32_t kParamsSyncAfterBlast = 0x20;
    static constexpr uint32_t kParamsNoTingle = 0x24;

    // Animation events.
    static constexpr uint32_t kEventBlast = 0x3361DA30;
    static constexpr uint32_t kEventHeroKnock = 0x8AC386BD;
    // The blast request.
    static constexpr uint32_t kBlastCastTag = 0x4E3F000F;
    static constexpr uint32_t kBlastMask = 0x40;
    static constexpr uint32_t kBlastHitKind = 0x80005;
    static constexpr uint32_t kBlastHitKindMoving = 0xC0005;
    // The hero's state flags that let the knock event hit him.
    static constexpr uint32_t kHeroStatesKnocked = 0x180;
    static constexpr float kfKnockScale = 0.5f;

    explicit AoeAttack(Enums::EnemyCombatModule_e kind);
    ~AoeAttack() override;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override { return false; }
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;

    void StartTingle();
    void DoAoeBlast();

    // The point the enemy turns to: the target shifted by its horizontal
    // velocity, at most one unit, at the enemy's own height.
    BXVector3 LookPoint() const;

    ResourceHandle GetAnim() const { return mhAoeAnim; }
    float GetRadius() const { return mfRadius; }
    bool HasHitRecord() const { return mpHitRecord != nullptr; }
    bool IsBlastDone() const { return mbBlastDone; }
    uint32_t GetTingle() const { return muiTingle; }

private:
    AnimTreeHelper& CombatAnims() const;
    void StopTingle();
    void KnockHero();
    void FireOwnList(uint32_t field) const;

    void EnterAoe(uint32_t previous);
    void UpdateAoe(float dt);

    ResourceHandle mhAoeAnim = kNoResourceHandle;
    float mfRadius = 0.0f;
    bool mbBlockedByWalls = true;
    const BaseArgs* mpHitRecord = nullptr;
    const BaseArgs* mpActions = nullptr;
    bool mbTurnToTarget = false;
    bool mbBlastDone = false;
    MoveHelper mLook;
    bool mbSyncDuringAoe = false;
    bool mbSyncAfterBlast = false;
    bool mbNoTingle = false;
    uint32_t muiTingle = kNoTingle;
};
