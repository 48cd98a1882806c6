// The melee attack: the enemy waits for the melee token, picks a move by
// distance, closes in, winds up and strikes. It gives the token back as
// soon as the attack is over.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Helper/HaloHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class AnimTreeHelper;
class BaseEnemy;
struct PhysicPrimCollision_MsgData;

namespace Enums {
enum EnemyFightingStyle_e : uint32_t {
    ENEMYFIGHTINGSTYLE_DEFAULT = 0,
};
} // namespace Enums

class MeleeAttack : public AttackModule {
public:
    static constexpr uint32_t kStatePrepare = 0;
    static constexpr uint32_t kStateCombat = 1;
    static constexpr uint32_t kStateGetCloser = 2;
    static constexpr uint32_t kStateAttackBuildUp = 3;
    static constexpr uint32_t kStateLaunchedAttack = 4;
    static constexpr uint32_t kStateCount = 5;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoState = 0xFFFF;
    static constexpr uint32_t kMaxActiveCollisions = 5;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;

    // Leaf block fields.
    static constexpr uint32_t kLeafAttackListId = 0x10;
    static constexpr uint32_t kLeafWeaponsId = 0x14;
    static constexpr uint32_t kLeafIdleAnimId = 0x18;
    static constexpr uint32_t kWeaponsObjectA = 0x0C;
    static constexpr uint32_t kWeaponsObjectB = 0x10;
    static constexpr uint32_t kIdleAnimCue = 0x0C;
    // Move list fields.
    static constexpr uint32_t kListMoves = 0x0C;
    static constexpr uint32_t kListForceDontSync = 0x10;
    static constexpr uint32_t kListLeaveAfterAttack = 0x14;
    // Move fields and their sub-records.
    static constexpr uint32_t kMoveHeroReactions = 0x0C;
    static constexpr uint32_t kMoveAnims = 0x10;
    static constexpr uint32_t kMoveHit = 0x14;
    static constexpr uint32_t kMoveFightingStyle = 0x18;
    static constexpr uint32_t kMoveDistances = 0x1C;
    static constexpr uint32_t kMoveCriticalRatio = 0x24;
    static constexpr uint32_t kMoveLaunchCamera = 0x28;
    static constexpr uint32_t kMoveBuildUpCamera = 0x2C;
    static constexpr uint32_t kMoveBuildUpAnimSpeed = 0x30;
    static constexpr uint32_t kAnimBuildUp = 0x0C;
    static constexpr uint32_t kAnimLaunch = 0x10;
    static constexpr uint32_t kAnimRecovery = 0x14;
    static constexpr uint32_t kDistReach = 0x0C;
    static constexpr uint32_t kDistLaunch = 0x10;
    static constexpr uint32_t kDistMinChoose = 0x14;
    static constexpr uint32_t kDistMaxChoose = 0x18;
    static constexpr uint32_t kDistBuildUpRange = 0x1C;
    static constexpr uint32_t kDistGetCloserTime = 0x20;
    static constexpr uint32_t kCamA = 0x0C;
    static constexpr uint32_t kCamB = 0x10;
    static constexpr uint32_t kCamC = 0x14;
    static constexpr uint32_t kCamD = 0x18;
    static constexpr uint32_t kCamE = 0x1C;
    // Fields of the animation events' collision record.
    static constexpr uint32_t kColArgsPrimitive = 0x0C;
    static constexpr uint32_t kColArgsObject = 0x10;
    // Field of the hero-reaction event's record: the hero's animation cue.
    static constexpr uint32_t kReactionArgsCue = 0x0C;

    // Bank flags read here.
    static constexpr uint32_t kBankHeroReactions = 0x4;
    static constexpr uint32_t kBankForcedAttack = 0x8;
    static constexpr uint32_t kBankLaunchAtOnce = 0x100;
    static constexpr uint32_t kBankEngaged = 0x200;
    // Seconds into the launch the hero's warning stays up.
    static constexpr float kfWarningTime = 0.2f;
    // How near the homing brings the enemy to its target.
    static constexpr float kfHomingStopDistance = 1.125f;

    static constexpr uint32_t kMsgCounterStrike = 0x017F5E0A;
    static constexpr uint32_t kMsgHeroReactions = 0x40C84758;      // HeroReactions_MsgData out
    static constexpr uint32_t kMsgHaloOff = 0x6F1BFA78;
    static constexpr uint32_t kMsgActivateHalo = 0xBE190309;
    static constexpr uint32_t kMsgDisableCollisions = 0xDDF6F707;
    static constexpr uint32_t kMsgHoming = 100;
    static constexpr uint32_t kMsgIgnoredA = 101;
    static constexpr uint32_t kMsgIgnoredB = 102;
    static constexpr uint32_t kMsgIgnoredC = 109;
    static constexpr uint32_t kMsgIsAttacking = 0x53620370;        // u8 out
    static constexpr uint32_t kMsgIsCritical = 0x77F98D21;         // u8 out
    static constexpr uint32_t kMsgAttackPhase = 0xAA9760C4;        // u32 out
    static constexpr uint32_t kMsgEndWarning = 0xA82F42AA;
    static constexpr uint32_t kMsgCallOff = 0xDE519CB0;
    static constexpr uint32_t kMsgWarningOver = 0x6CDB4229;        // u8 answer
    static constexpr uint32_t kMsgCalledOff = 0x8B3274D8;          // u8 answer
    static constexpr uint32_t kMsgCollisionOn = 0x8FAFAB74;        // ActiveCollision
    static constexpr uint32_t kMsgCollisionOff = 0xA5CF0BAC;       // ActiveCollision
    // To the enemy.
    static constexpr uint32_t kMsgWeaponsLater = 0xE6B3083F;
    static constexpr uint32_t kMsgCollateralHits = 0x6F63416E;     // u8 answer
    static constexpr uint32_t kMsgPromptRefused = 0xF887BF9F;      // u8 answer
    static constexpr uint32_t kMsgPromptsRemoved = 0xF13DA8C5;
    static constexpr uint32_t kMsgHeroReactionEnded = 0x610F634D;
    static constexpr uint32_t kMsgSquadDisengage = 0xF5856B15;
    // To the hero.
    static constexpr uint32_t kMsgHeroReaction = 0x934187BC;       // HeroReaction_MsgData
    static constexpr uint32_t kMsgHeroReactionCancelled = 0xACAF2B29;
    // To the level objects of the build-up.
    static constexpr uint32_t kMsgBuildUpStarts = 0xC6CD5FE5;
    static constexpr uint32_t kMsgBuildUpEnds = 0x5CCFF3E8;
    static constexpr uint32_t kSpecialLevelObject = 0xC6A7D362;
    static constexpr uint32_t kLevelObject = 0xD67EA982;

    // Animation events.
    static constexpr uint32_t kEventCriticalOff = 0xEF5F8716;
    static constexpr uint32_t kEventMissCheck = 0x8F39F3BE;
    static constexpr uint32_t kEventMiniBossScale = 0x9DAA46B5;
    static constexpr uint32_t kEventHitOverride = 0xA21EA9DE;
    static constexpr uint32_t kEventCollisionOff = 0xD7339BDD;
    static constexpr uint32_t kEventCollisionOn = 0x30900F2F;
    static constexpr uint32_t kEventForceInput = 0x1427AAFB;
    static constexpr uint32_t kEventHeroReaction = 0x17F223F5;
    static constexpr uint32_t kEventHeroReactionEnd = 0x30ED43D9;

    // The enemy whose special build-up plays the tutorial prompt, and the
    // launch animation that goes with it.
    static constexpr uint32_t kSpecialEnemy = 0x4C41DCEB;
    static constexpr uint32_t kSpecialLaunchAnim = 0xD3061219;
    static constexpr uint32_t kPromptPriority = 1;
    static constexpr uint32_t kProgressionPromptPriority = 0;
    static constexpr uint32_t kSpecialPromptText = 0xE9C30FAE;
    static constexpr uint32_t kSpecialPromptSecondText = 0xC6DF8CBC;
    static constexpr uint32_t kPromptText = 0xE924ED65;
    static constexpr uint32_t kPromptSecondText = 0x6FDBED30;
    // From this progression on the ordinary counter prompt shows.
    static constexpr uint8_t kProgressionPrompts = 2;
    // Hero state flag: the counter tutorial runs.
    static constexpr uint32_t kHeroStateTutorial = 0x1000;

    // Answer of kMsgAttackPhase.
    static constexpr uint32_t kPhaseNone = 0;
    static constexpr uint32_t kPhaseBuildUp = 1;
    static constexpr uint32_t kPhaseLaunch = 2;

    struct ActiveCollision {
        GameObjHandle mhObject;
        uint32_t muiPrimitive;
    };
    static_assert(sizeof(ActiveCollision) == 8);
    // The collision primitive an animation event names; untouched when the
    // event names an object the enemy does not carry.
    using ColActivationInfo = ActiveCollision;

    // Answer of kMsgHeroReactions.
    struct HeroReactions_MsgData {
        GameObjHandle mhEnemy;
        const GLArgBlockArray<BaseArgs>* mpReactions;
    };

    // Payload of kMsgHeroReaction.
    struct HeroReaction_MsgData {
        uint32_t muiCue;
        GameObjHandle mhEnemy;
    };

    explicit MeleeAttack(Enums::EnemyCombatModule_e kind);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;
    virtual void InitAttackData(const BaseArgs* list);

    // Picks one move of the style whose choose distances hold the target;
    // completes the attack when none fits.
    bool ChooseAttack(Enums::EnemyFightingStyle_e style);
    // Starts the chosen move's strike; false when it has no launch.
    bool PlayAttackAnim();
    void SetAttackComplete();
    void TryGiveBackToken();
    bool IsAttackGoingToMiss() const;
    // The enemy's root motion scale along its ground plane.
    void ApplyAnimScaling(float scale);
    void StopHomingMeleeAttack();
    void HomingMeleeAttackAdjustment(float stopDistance);
    void ScaleMiniBossAnimScale();
    void ComputeAttackBuildUpCriticalRatio(float dt);
    void InitWeapons(uint32_t weaponsId);
    void FillColData(const BaseArgs& args, ColActivationInfo& info) const;
    void HandleCombatCollision(const PhysicPrimCollision_MsgData& collision, const ColActivationInfo& info);
    void HandleCombatCollisionCollateral(const PhysicPrimCollision_MsgData& collision);
    // A primitive switched on for hitting; a full list takes no more.
    void SwitchCollisionOn(const ActiveCollision& entry);
    void SwitchCollisionOff(const ActiveCollision& entry);
    void DisableAttackCollision();

    // Sends a move's camera framing record to the active camera; a record
    // that sets none of its values sends nothing.
    static void SendCombatFraming(const BaseArgs* camera);
    // Withdraws the framing an attack asked of the active camera.
    static void WithdrawCamera();
    // Gives a held melee token back to the token manager and ends the
    // enemy's melee attack.
    static void GiveBackMeleeToken(BaseEnemy& enemy);

    const BaseArgs* GetChosenMove() const { return mpChosenMove; }
    uint32_t GetActiveCollisionCount() const { return maActiveCollisions.GetCount(); }
    bool IsCritical() const { return mbCritical; }
    bool IsHoming() const { return mbHoming; }
    float GetHomingTime() const { return mfHomingTime; }
    float GetHomingSpeedLimit() const { return mfHomingSpeedLimit; }
    GameObjHandle GetWeapon(uint32_t index) const { return index == 0 ? mhWeaponA : mhWeaponB; }

private:
    AnimTreeHelper& CombatAnims() const;
    GameObjHandle Target() const;
    bool IsTargetHero() const;
    float DistanceSq() const;
    const BaseArgs* MoveRecord(uint32_t field) const;
    float MoveDistance(uint32_t field) const;
    float MoveMultiValue(uint32_t field, float fallback) const;
    ResourceHandle MoveAnimation(uint32_t field) const;
    bool ForceDontSync() const;
    bool IsPlayingOnCombatCue(ResourceHandle animation) const;
    void PlayIdle();
    // Finishes a strike after its last animation.
    void FinishAttack();
    // Launch animation still playing: keep on; else strike, or back to combat.
    void LaunchOrFight();
    bool BossFight() const;
    static bool IsCandidate(const BaseArgs& move, Enums::EnemyFightingStyle_e style, float distanceSq);

    void EnterPrepare(uint32_t previous);
    void EnterCombat(uint32_t previous);
    void UpdateCombat(float dt);
    void Disengage();
    void EnterGetCloser(uint32_t previous);
    void UpdateGetCloser(float dt);
    void ExitGetCloser(uint32_t next);
    void EnterAttackBuildUp(uint32_t previous);
    void StartBuildUp();
    void WarnHero();
    void UpdateAttackBuildUp(float dt);
    void ExitAttackBuildUp(uint32_t next);
    void EnterLaunchedAttack(uint32_t previous);
    void UpdateLaunchedAttack(float dt);
    void ExitLaunchedAttack(uint32_t next);
    // Sends the move's camera framing to the active camera.
    void SendCamera(uint32_t field) const;
    // False when the path from the enemy to its target is blocked.
    bool HasClearance() const;
    void SendWarningOver(uint32_t id);
    void HaloOn();
    void HaloOff();
    void SetHomingVelocity(const BXVector3& velocity);
    BXVector3 LaunchRootMotion() const;
    void SendCollisionChange(uint32_t id, const ActiveCollision& entry);
    // The move's hit (or the pending override) for the collision.
    HitData BuildHit(const PhysicPrimCollision_MsgData& collision, bool takeOverride);
    void ApplyCollisionOn(const ActiveCollision& entry);
    void ApplyCollisionOff(const ActiveCollision& entry);
    void CollisionEvent(const AnimEvent_MsgData& event, bool on);
    void HeroReactionEvent(const AnimEvent_MsgData& event);
    void HeroReactionEndEvent();
    void HitOverrideEvent(const AnimEvent_MsgData& event);
    uint32_t HandleRedirected(void* data);
    uint32_t AnswerTokenOffer(uint8_t* answer);

    uint32_t muiPendingState = kNoState;
    const BaseArgs* mpMoveList = nullptr;
    const BaseArgs* mpChosenMove = nullptr;
    ResourceHandle mhIdleAnim = kNoResourceHandle;
    StaticArray<ActiveCollision, kMaxActiveCollisions> maActiveCollisions;
    GameObjHandle mhWeaponA = kNoGameObjHandle;
    GameObjHandle mhWeaponB = kNoGameObjHandle;
    HaloHelper mHalo;
    MoveHelper mLook;
    GameObjHandle mhLastHit = kNoGameObjHandle;
    ResourceHandle mhBuildUpAnim = kNoResourceHandle;
    ResourceHandle mhLaunchAnim = kNoResourceHandle;
    ResourceHandle mhRecoveryAnim = kNoResourceHandle;
    bool mbCritical = false;
    float mfBuildUpDuration = 0.0f;
    float mfGetCloserTimeLeft = 0.0f;
    BXVector3 mvLastMoveTo;
    float mfLaunchedTime = 0.0f;
    float mfHomingTime = 0.0f;
    float mfHomingSpeedLimit = 0.0f;
    bool mbHoming = false;
    BXVector3 mvLaunchVelocity;
    bool mbTauntOpportunity = false;
    bool mbHitOverride = false;
    HitDamageData mHitOverride;
    bool mbPromptShown = false;
    bool mbProgressionPrompt = false;
    bool mbHeroReactionStarted = false;
    uint8_t mbCollateralHits = 0;
    uint32_t muiTingle = kNoTingle;
    bool mbSpecialBuildUp = false;
};
