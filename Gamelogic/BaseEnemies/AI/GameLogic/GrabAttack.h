// The grab: the enemy waits for the melee token, winds up like a melee
// strike and leaps at the hero. When the leap touches him and he accepts
// the grab, the enemy jumps onto him, clings to him and hurts him over time
// while his struggle drives the grab animation, until he throws it off.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Helper/HaloHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"

class AnimTreeHelper;
class BaseEnemy;
class BXMatrix3;
class BXVector3;
struct PhysicPrimCollision_MsgData;

class GrabAttack : public AttackModule {
public:
    static constexpr uint32_t kStateWait = 0;
    static constexpr uint32_t kStateAttackBuildUp = 1;
    static constexpr uint32_t kStateAttackLaunch = 2;
    static constexpr uint32_t kStateGrabTransition = 3;
    static constexpr uint32_t kStateGrabbing = 4;
    static constexpr uint32_t kStateCount = 5;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoState = 0xFFFF;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    // The grab's animations, in the order of their animation block.
    enum GrabAnim_e : uint32_t {
        GRABANIM_GRAB_ON = 0,
        GRABANIM_HERO_A = 1,
        GRABANIM_LOOP = 2,
        GRABANIM_HERO_C = 3,
        GRABANIM_ALIGN = 4,
        GRABANIM_HERO_B = 5,
        GRABANIM_RELEASE = 6,
        GRABANIM_HERO_D = 7,
        GRABANIM_COUNT = 8,
    };

    // Leaf block fields.
    static constexpr uint32_t kLeafGrabParamsId = 0x10;
    static constexpr uint32_t kLeafIdleAnimId = 0x14;
    static constexpr uint32_t kLeafAttackListId = 0x18;
    static constexpr uint32_t kLeafGrabAnimsId = 0x1C;
    static constexpr uint32_t kIdleAnimCue = 0x0C;
    static constexpr uint32_t kGrabAnimsFirst = 0x0C;
    // Grab parameter block fields.
    static constexpr uint32_t kParamsHit = 0x0C;
    static constexpr uint32_t kParamsTickInterval = 0x10;
    static constexpr uint32_t kParamsStartActions = 0x14;
    static constexpr uint32_t kParamsEndActions = 0x18;
    static constexpr uint32_t kParamsHeroValueB = 0x20;
    static constexpr uint32_t kParamsHeroValueA = 0x24;
    static constexpr uint32_t kParamsBuildUpActions = 0x28;
    static constexpr uint32_t kParamsBuildUpEndActions = 0x2C;
    static constexpr uint32_t kParamsLaunchActions = 0x30;
    static constexpr uint32_t kParamsLaunchEndActions = 0x34;
    static constexpr uint32_t kParamsCatchActions = 0x38;
    static constexpr uint32_t kParamsTransitionActions = 0x3C;
    static constexpr uint32_t kParamsTransitionEndActions = 0x40;

    // The enemy event the grab holds while it reaches for the hero.
    static constexpr uint8_t kGrabEvent = 27;
    // Below this tick interval (seconds) the grab hurts nothing over time.
    static constexpr float kfMinTickInterval = 0.05f;
    // Added to the squared distance the leap must cover.
    static constexpr float kfLeapReachSq = 2.0f;
    // Collision-disable flags of the key primitive while the enemy jumps on.
    static constexpr uint32_t kKeyPrimDisableFlags = 2;

    // To the hero.
    static constexpr uint32_t kMsgCanBeGrabbed = 0x3ADD5FC7; // u32 out, 0: no
    static constexpr uint32_t kMsgGrabAttack = 0x6149E8EB;   // GrabAttackData
    // From the hero.
    static constexpr uint32_t kMsgGrabStarted = 0x471F3A84;
    static constexpr uint32_t kMsgGrabAccepted = 0x9AC340DC;
    static constexpr uint32_t kMsgGrabProgress = 0xEBCA322E; // f32 fraction
    static constexpr uint32_t kMsgGrabEscaped = 0x171B885E;
    static constexpr uint32_t kMsgGrabEnded = 0xA33C719E;
    // To the enemy: the grab is over.
    static constexpr uint32_t kMsgGrabOver = 0xCF8F2ABC;

    explicit GrabAttack(Enums::EnemyCombatModule_e kind);

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;

    void InitAnimHandle(const BaseArgs* args);
    void InitGrabData(const BaseArgs* params);
    // Picks one move whose choose distances hold the target; completes the
    // attack when none fits.
    bool ChooseAttack();
    void SetAttackComplete();
    void TryGiveBackToken();
    void ApplyAnimScaling(float scale);
    // True when the contact was taken as a grab attempt.
    bool HandleCollision(const PhysicPrimCollision_MsgData& collision);
    // The hero's position, and the orientation that faces his back.
    void GetHeroOppositeOri(BXVector3& position, BXMatrix3& orientation) const;

    const HitData& GetGrabHit() const { return mGrabHit; }
    float GetTickInterval() const { return mfTickInterval; }
    bool IsGrabAccepted() const { return mbGrabAccepted; }
    ResourceHandle GetGrabAnim(GrabAnim_e anim) const { return mahGrabAnims[anim]; }
    const BaseArgs* GetChosenMove() const { return mpChosenMove; }

private:
    AnimTreeHelper& CombatAnims() const;
    GameObjHandle Target() const;
    bool IsTargetHero() const;
    float DistanceSq() const;
    const BaseArgs* MoveRecord(uint32_t field) const;
    ResourceHandle MoveAnimation(uint32_t field) const;
    bool IsPlayingOnCombatCue(ResourceHandle animation) const;
    bool CanAttackTarget() const;
    void PlayIdle();
    void Disengage();
    void FireGrabActions(uint32_t field) const;
    uint32_t AnswerTokenOffer(uint8_t* answer);
    void HoldGrabProgress(float fraction);
    void Release();
    // Play-and-move of a grab animation on the enemy's own tree.
    void PlayAndMoveTo(ResourceHandle animation, const BXVector3& position, const BXMatrix3& orientation);

    void UpdateWait(float dt);
    void EnterAttackBuildUp(uint32_t previous);
    void UpdateAttackBuildUp(float dt);
    void ExitAttackBuildUp(uint32_t next);
    void EnterAttackLaunch(uint32_t previous);
    void UpdateAttackLaunch(float dt);
    void ExitAttackLaunch(uint32_t next);
    void EnterGrabTransition(uint32_t previous);
    void ExitGrabTransition(uint32_t next);
    void EnterGrabbing(uint32_t previous);
    void UpdateGrabbing(float dt);
    void ExitGrabbing(uint32_t next);

    ResourceHandle mhIdleAnim = kNoResourceHandle;
    ResourceHandle mahGrabAnims[GRABANIM_COUNT];
    const BaseArgs* mpMoveList = nullptr;
    const BaseArgs* mpChosenMove = nullptr;
    ResourceHandle mhBuildUpAnim = kNoResourceHandle;
    ResourceHandle mhLaunchAnim = kNoResourceHandle;
    ResourceHandle mhRecoveryAnim = kNoResourceHandle;
    uint32_t muiMoveByAnimModule = 0;
    MoveHelper mLook;
    HitData mGrabHit;
    float mfTickInterval = 0.0f;
    float mfHeroValueA = 0.0f;
    float mfHeroValueB = 0.0f;
    // The grab parameter block, whose action lists the states fire.
    const BaseArgs* mpGrabParams = nullptr;
    bool mbGrabAccepted = false;
    bool mbPromptShown = false;
    HaloHelper mHalo;
};
