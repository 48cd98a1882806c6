// The frontal-cone attack: the enemy winds up, then for the length of its
// attack animation hurts its target with damage over time while the target
// stands in a cone in front of it, recovers and starts over. Each attack
// leaves a pool object on the ground ahead of it.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"

class AnimTreeHelper;
class BaseEnemy;

class FrontalConeAttack : public AttackModule {
public:
    static constexpr uint32_t kStateAnticipation = 0;
    static constexpr uint32_t kStateAttack = 1;
    static constexpr uint32_t kStateCount = 2;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;

    // Leaf block.
    static constexpr uint32_t kArgParamsId = 0x10;
    static constexpr uint32_t kArgAnimsId = 0x14;
    // Animation block.
    static constexpr uint32_t kAnimsAnticipation = 0x0C;
    static constexpr uint32_t kAnimsAttack = 0x10;
    static constexpr uint32_t kAnimsRecovery = 0x14;
    // Cone block.
    static constexpr uint32_t kConeRange = 0x0C;
    static constexpr uint32_t kConeHitId = 0x10;
    static constexpr uint32_t kConeHalfAngle = 0x14;
    static constexpr uint32_t kConeTickInterval = 0x18;
    static constexpr uint32_t kConeAttackStartActions = 0x1C;
    static constexpr uint32_t kConeAttackEndActions = 0x20;
    static constexpr uint32_t kConePoolObjects = 0x24;
    static constexpr uint32_t kConeAnticipationActions = 0x28;
    static constexpr uint32_t kConeAnticipationEndActions = 0x2C;
    static constexpr uint32_t kConeAnticipationAnimSpeed = 0x30;

    // A target further above or below than this is out of the cone.
    static constexpr float kfMaxHeightGap = 1.0f;
    // Below this tick interval no damage over time is asked for.
    static constexpr float kfMinTickInterval = 0.05f;
    static constexpr float kfEndless = 3.4028235e38f;
    // Flags of the cone's hit; the moving-hit flag when the record asks.
    static constexpr uint32_t kHitFlags = 0x1;
    static constexpr uint32_t kHitFlagMoving = 0x40000;
    // To a new pool object: start.
    static constexpr uint32_t kMsgStartPool = 0x930E530A;

    explicit FrontalConeAttack(Enums::EnemyCombatModule_e kind);
    ~FrontalConeAttack() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override { return false; }
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;

    void StartTingle();
    bool IsTargetInRange() const;
    void RegisterDot();
    void CreatePool();

    bool IsDotRunning() const { return mbDotRunning; }
    float GetSquaredRange() const { return mfSquaredRange; }
    float GetConeCosine() const { return mfConeCosine; }
    bool HasHitRecord() const { return mpHitRecord != nullptr; }
    uint32_t GetTingle() const { return muiTingle; }

private:
    AnimTreeHelper& CombatAnims() const;
    void StopTingle();
    void EndDot();
    void FireConeList(uint32_t field) const;
    bool HasConeList(uint32_t field) const;

    void EnterAnticipation(uint32_t previous);
    void UpdateAnticipation(float dt);
    void ExitAnticipation(uint32_t next);
    void EnterAttack(uint32_t previous);
    void UpdateAttack(float dt);
    void ExitAttack(uint32_t next);

    ResourceHandle mhAnticipationAnim = kNoResourceHandle;
    ResourceHandle mhConeAttackAnim = kNoResourceHandle;
    ResourceHandle mhConeRecoveryAnim = kNoResourceHandle;
    float mfSquaredRange = 0.0f;
    float mfConeCosine = 1.0f;
    const BaseArgs* mpCone = nullptr;
    const BaseArgs* mpHitRecord = nullptr;
    MoveHelper mLook;
    bool mbDotRunning = false;
    uint32_t muiTingle = kNoTingle;
    bool mbHeroTargeted = false;
    float mfTickInterval = 0.0f;
};
