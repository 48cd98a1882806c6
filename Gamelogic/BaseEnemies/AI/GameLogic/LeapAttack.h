// The leap: the enemy crouches, springs at its target in one long jump and
// lands, hurting what it touches in the air and, optionally, everything
// around the landing point. The jump is the leap animation's root motion,
// stretched to the wanted distance and played at the rate that makes it
// last distance / leap speed, while the enemy steers towards the target.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"

class AnimTreeHelper;
class BaseEnemy;
struct PhysicPrimCollision_MsgData;

namespace ParamDescBlocks {
// The leap's tuning block.
struct EnemyLeapAttackParamsArgs : BaseArgs {};
} // namespace ParamDescBlocks

class LeapAttack : public AttackModule {
public:
    static constexpr uint32_t kStateCombat = 0;
    static constexpr uint32_t kStateAttackBuildUp = 1;
    static constexpr uint32_t kStateLaunchedAttack = 2;
    static constexpr uint32_t kStateCount = 3;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoState = 0xFFFF;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;

    // Module arguments.
    static constexpr uint32_t kArgParamsId = 0x10;
    static constexpr uint32_t kArgAnimsId = 0x14;
    // Animation block.
    static constexpr uint32_t kAnimsBuildUp = 0x0C;
    static constexpr uint32_t kAnimsLeap = 0x10;
    static constexpr uint32_t kAnimsLand = 0x14;
    // Tuning block.
    static constexpr uint32_t kParamsTurnSpeed = 0x0C;
    static constexpr uint32_t kParamsBuildUpTime = 0x10;
    static constexpr uint32_t kParamsLeapSpeed = 0x14;
    static constexpr uint32_t kParamsHitParams = 0x18;
    static constexpr uint32_t kParamsMinLeapDistance = 0x1C;
    static constexpr uint32_t kParamsOvershootTarget = 0x20;
    static constexpr uint32_t kParamsLandingAoe = 0x24;
    static constexpr uint32_t kParamsHeavyHit = 0x28;

    // Build-up speed by difficulty, and whether the jump's rate follows
    // the distance.
    static constexpr float skfMinAnimScale = 0.7f;
    static constexpr float skfMaxAnimScale = 1.3f;
    static constexpr bool sbScale = true;
    // How far beyond the target an overshooting jump lands.
    static constexpr float kfOvershoot = 4.0f;
    // Above a scale of 1 the jump rises by this share of the stretch.
    static constexpr float kfHeightShare = 0.25f;
    // Below this a length counts as none.
    static constexpr float kfMinLength = 1e-6f;
    // Seconds into the jump the hero's warning stays up.
    static constexpr float kfWarningTime = 0.2f;
    // The landing blast.
    static constexpr float kfLandingRadius = 4.0f;
    static constexpr uint32_t kLandingMask = 0x40;
    static constexpr uint32_t kLandingHitKind = 0x80005;
    // Hit flags of a contact in the air.
    static constexpr uint32_t kHitFlags = 0x00080002;
    static constexpr uint32_t kHitFlagHeavy = 0x08000000;
    static constexpr uint32_t kHitFlagMove = 0x40000;
    // A contact straight ahead is thrown aside by this angle.
    static constexpr float kfDeflectAngle = 0.4712389f;
    static constexpr float kfDeflectDot = 0.3f;
    // The hero's state flags that make the jump brush him aside.
    static constexpr uint32_t kHeroStatesBrushed = 0x180;
    static constexpr float kfBrushScale = 0.5f;
    // The launch-at-once bit of the enemy's state flags.
    static constexpr uint32_t kBankLaunchAtOnce = 0x100;
    // The enemy's physics context and flag while it leaps.
    static constexpr uint32_t kLeapContext = 3;
    static constexpr uint32_t kLeapPhysicFlag = 4;
    // The taunt chance a landed leap gives.
    static constexpr unsigned int kTauntOpportunityLeap = 2;

    // To the enemy: a byte, 0 lets it leap at targets behind it.
    static constexpr uint32_t kMsgFrontOnly = 0xDFF839F4;
    // Animation events of the leap.
    static constexpr uint32_t kEventBrush = 0x8AC386BD;
    static constexpr uint32_t kEventVulnerable = 0x9D3C8DBD;
    static constexpr uint32_t kEventInvulnerable = 0xD0D4F772;
    static constexpr uint32_t kMsgEndAttack = 0xA8B3EBEB;

    explicit LeapAttack(Enums::EnemyCombatModule_e kind);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;
    virtual void InitAttackData(const ParamDescBlocks::EnemyLeapAttackParamsArgs* params);

    void DoAttack(bool again);
    // Plans and starts the jump; false without a hit block.
    bool PlayAttackAnim();
    // Root-motion scale: s along the ground, gentler upwards.
    void ApplyAnimScaling(float scale);
    void StartTingle();
    // True when the contact was the leap's to judge.
    bool HandleCombatCollision(const PhysicPrimCollision_MsgData& collision, GameObjHandle object);
    void DoAoe();

    // The root-motion height scale for a stretch.
    static float HeightScale(float scale);

    void SetPendingState(uint32_t state) { muiPendingState = state; }
    float GetRate() const { return mfRate; }
    float GetDuration() const { return mfDuration; }
    float GetTravel() const { return mfTravel; }
    float GetLeapDistance() const { return mfLeapDistance; }
    bool IsHitActive() const { return mbHitActive; }
    bool IsFrontOnly() const { return mbFrontOnly; }
    uint32_t GetTingle() const { return muiTingle; }

private:
    AnimTreeHelper& CombatAnims() const;
    GameObjHandle Target() const;
    bool IsPlayingOnCombatCue(ResourceHandle animation) const;
    void EndAttack(bool tauntOpportunity);
    void StopTingle();
    void SendWarningOver(uint32_t id);
    void LookAtTarget(float dt, const BXVector3& target);
    void LeapHit(GameObjHandle object, const BXVector3& point);
    void BrushHero();
    uint32_t HandleRedirected(void* data);
    uint32_t AnswerTokenOffer(uint8_t* answer);
    void SwitchCollisionOn(GameObjHandle object, uint32_t primitive);

    void UpdateCombat(float dt);
    void ExitCombat(uint32_t next);
    void EnterAttackBuildUp(uint32_t previous);
    void UpdateAttackBuildUp(float dt);
    void ExitAttackBuildUp(uint32_t next);
    void EnterLaunchedAttack(uint32_t previous);
    void UpdateLaunchedAttack(float dt);
    void ExitLaunchedAttack(uint32_t next);

    uint32_t muiPendingState = kNoState;
    const ParamDescBlocks::EnemyLeapAttackParamsArgs* mpParams = nullptr;
    ResourceHandle mhLeapBuildUpAnim = kNoResourceHandle;
    ResourceHandle mhLeapAnim = kNoResourceHandle;
    ResourceHandle mhLeapLandAnim = kNoResourceHandle;
    MoveHelper mLook;
    GameObjHandle mhHitList = kNoGameObjHandle;
    float mfWarningTimer = 0.0f;
    const BaseArgs* mpHitBlock = nullptr;
    float mfLeapSpeed = 0.0f;
    float mfRate = 1.0f;
    float mfDuration = 0.0f;
    float mfTravel = 0.0f;
    float mfBuildUpTime = 0.0f;
    float mfMinLeapDistance = 0.0f;
    float mfTurnSpeed = 0.0f;
    float mfLeapDistance = 0.0f;
    bool mbOvershootTarget = false;
    bool mbLandingAoe = false;
    uint32_t muiTingle = kNoTingle;
    bool mbHitActive = false;
    bool mbFrontOnly = true;
    bool mbSavedForceDontSync = false;
};
