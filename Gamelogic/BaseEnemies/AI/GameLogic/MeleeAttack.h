// The melee attack: the enemy waits for the melee token, picks a move by
// distance, closes in, winds up and strikes. It gives the token back as
// soon as the attack is over.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BaseEnemy;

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

    // Leaf block fields.
    static constexpr uint32_t kLeafAttackListId = 0x10;
    // Move list fields.
    static constexpr uint32_t kListMoves = 0x0C;
    static constexpr uint32_t kListForceDontSync = 0x10;
    static constexpr uint32_t kListLeaveAfterAttack = 0x14;
    // Move fields and the distances sub-record.
    static constexpr uint32_t kMoveFightingStyle = 0x18;
    static constexpr uint32_t kMoveDistances = 0x1C;
    static constexpr uint32_t kDistReach = 0x0C;
    static constexpr uint32_t kDistLaunch = 0x10;
    static constexpr uint32_t kDistMinChoose = 0x14;
    static constexpr uint32_t kDistMaxChoose = 0x18;
    static constexpr uint32_t kDistBuildUpRange = 0x1C;
    static constexpr uint32_t kDistGetCloserTime = 0x20;

    // Bank flags read here.
    static constexpr uint32_t kBankHeroReactions = 0x4;
    static constexpr uint32_t kBankForcedAttack = 0x8;
    // Seconds into the launch the hero's warning stays up.
    static constexpr float kfWarningTime = 0.2f;

    static constexpr uint32_t kMsgIsAttacking = 0x53620370;        // u8 out
    static constexpr uint32_t kMsgIsCritical = 0x77F98D21;         // u8 out
    static constexpr uint32_t kMsgAttackPhase = 0xAA9760C4;        // u32 out
    static constexpr uint32_t kMsgEndWarning = 0xA82F42AA;
    static constexpr uint32_t kMsgCallOff = 0xDE519CB0;
    static constexpr uint32_t kMsgWarningOver = 0x6CDB4229;        // u8 answer
    static constexpr uint32_t kMsgCalledOff = 0x8B3274D8;          // u8 answer
    static constexpr uint32_t kMsgCollisionOn = 0x8FAFAB74;        // ActiveCollision
    static constexpr uint32_t kMsgCollisionOff = 0xA5CF0BAC;       // ActiveCollision

    // Answer of kMsgAttackPhase.
    static constexpr uint32_t kPhaseNone = 0;
    static constexpr uint32_t kPhaseBuildUp = 1;
    static constexpr uint32_t kPhaseLaunch = 2;

    struct ActiveCollision {
        GameObjHandle mhObject;
        uint32_t muiPrimitive;
    };
    static_assert(sizeof(ActiveCollision) == 8);

    explicit MeleeAttack(Enums::EnemyCombatModule_e kind);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override;
    virtual void InitAttackData(const BaseArgs* list);

    // Picks one move of the style whose choose distances hold the target;
    // completes the attack when none fits.
    bool ChooseAttack(Enums::EnemyFightingStyle_e style);
    void SetAttackComplete();
    void TryGiveBackToken();
    // A primitive switched on for hitting; a full list takes no more.
    void SwitchCollisionOn(const ActiveCollision& entry);
    void SwitchCollisionOff(const ActiveCollision& entry);
    void DisableAttackCollision();

    const BaseArgs* GetChosenMove() const { return mpChosenMove; }
    uint32_t GetActiveCollisionCount() const { return maActiveCollisions.GetCount(); }
    bool IsCritical() const { return mbCritical; }

private:
    BaseEnemy& Enemy() const;
    GameObjHandle Target() const;
    bool IsTargetHero() const;
    float DistanceSq() const;
    float MoveDistance(uint32_t field) const;
    bool ForceDontSync() const;
    static bool IsCandidate(const BaseArgs& list, const BaseArgs& move, Enums::EnemyFightingStyle_e style,
                            float distanceSq);

    void EnterPrepare(uint32_t previous);
    void EnterCombat(uint32_t previous);
    void UpdateCombat(float dt);
    void EnterGetCloser(uint32_t previous);
    void UpdateGetCloser(float dt);
    void EnterAttackBuildUp(uint32_t previous);
    void UpdateAttackBuildUp(float dt);
    void ExitAttackBuildUp(uint32_t next);
    void EnterLaunchedAttack(uint32_t previous);
    void UpdateLaunchedAttack(float dt);
    void ExitLaunchedAttack(uint32_t next);
    // False when the path from the enemy to its target is blocked.
    bool HasClearance() const;
    void SendWarningOver(uint32_t id);

    uint32_t muiPendingState = kNoState;
    const BaseArgs* mpMoveList = nullptr;
    const BaseArgs* mpChosenMove = nullptr;
    StaticArray<ActiveCollision, kMaxActiveCollisions> maActiveCollisions;
    bool mbCritical = false;
    float mfGetCloserTimeLeft = 0.0f;
    float mfLaunchedTime = 0.0f;
    bool mbTauntOpportunity = false;
};
