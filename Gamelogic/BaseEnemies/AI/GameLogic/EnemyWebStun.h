// The enemy's web stun (event 16): web shots add up to a web level that
// glues the enemy in stages (torso, head, whole body) with the parts of a
// web object attached to it; a stuck enemy struggles free over time, other
// hits release it a stage at a time, and a web shot near a wall knocks it
// into the wall where it stays webbed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BaseEnemy;
struct BaseArgs;
struct WebbedWallObjectData;

class EnemyWebStun : public BaseEnemyModule {
public:
    enum State_e : uint32_t {
        STATE_TORSO_HIT = 0,
        STATE_STUCK_IN_SOME_WAY = 1,
        STATE_TORSO_STUCK = 2,
        STATE_HEAD_STUCK = 3,
        STATE_STUCK = 4,
        STATE_COUNT = 5,
    };
    static constexpr uint32_t kNoNextState = 0xFFFF;

    enum Anim_e : uint8_t {
        ANIM_ADDITIVE_BEHIND = 0,
        ANIM_ADDITIVE_FRONT = 1,
        ANIM_TORSO_HIT_BEHIND = 2,
        ANIM_TORSO_HIT_FRONT = 3,
        ANIM_TORSO_STUCK_BEHIND = 4,
        ANIM_TORSO_STUCK_FRONT = 5,
        ANIM_HIT_BEHIND = 6,
        ANIM_HIT_FRONT = 7,
        ANIM_STUCK_LOOP = 8,
        ANIM_FREE_FROM_TORSO = 9,
        ANIM_FREE_FROM_HEAD = 10,
        ANIM_STRUGGLE = 11,
        ANIM_SPECIAL_FRONT = 12,
        ANIM_COUNT = 13,
    };

    // Enums::EnemyWebShotEffect_e.
    enum WebShotEffect_e : uint32_t {
        EFFECT_STUN = 0,
        EFFECT_TORSO_ONLY = 1,
        EFFECT_SPECIAL = 2,
    };
    enum Direction_e : uint32_t {
        DIRECTION_FRONT = 1,
        DIRECTION_BEHIND = 4,
    };
    enum Struggle_e : uint32_t {
        STRUGGLE_COUNTDOWN = 0,
        STRUGGLE_STRUGGLING = 1,
        STRUGGLE_IDLE = 2,
    };
    // The owner's action lists this module fires.
    enum Actions_e : uint32_t {
        ACTIONS_START,
        ACTIONS_WEB_HIT,
        ACTIONS_TORSO,
        ACTIONS_HEAD,
        ACTIONS_STUCK,
        ACTIONS_FREED,
        ACTIONS_TORSO_RELEASE,
        ACTIONS_HEAD_RELEASE,
        ACTIONS_FULL_RELEASE,
        ACTIONS_COUNT,
    };
    // An action list: the record holding it and its offset there.
    struct ActionList {
        const BaseArgs* mpRecord = nullptr;
        size_t muiOffset = 0;
    };

    struct BonePair {
        uint32_t muiEnemyBone;
        uint32_t muiWebBone;
        bool mbFollowsOnlyWithAll;
    };

    static constexpr uint32_t kMaxBonePairs = 15;
    static constexpr float kfLevelPerShot = 100.0f;
    static constexpr float kfMultiplierDouble = 2.0f;
    static constexpr float kfMultiplierTriple = 3.0f;
    static constexpr uint32_t kHitFlagDouble = 0x1000000;
    static constexpr uint32_t kHitFlagTriple = 0x2000000;
    static constexpr uint32_t kHitFlagSecondRow = 0xC00000;
    static constexpr uint32_t kHitFlagReaction = 0x800000;
    static constexpr uint32_t kArchetypeFreedAtOnce = 25;
    static constexpr float kfWallRayLength = 3.0f;
    static constexpr float kfLowerOffset = 0.75f;
    static constexpr float kfUpperOffsetAdd = 0.5f;

    // Web-stun parameters: the rows and the web object's block id.
    static constexpr size_t kParamsRows = 12;
    static constexpr size_t kParamsWebObject = 16;
    // A row of the web-stun parameters.
    static constexpr size_t kRowSlowTime = 12;
    static constexpr size_t kRowStuckLevel = 16;
    static constexpr size_t kRowTorsoFraction = 28;
    static constexpr size_t kRowEffectFront = 32;
    static constexpr size_t kRowEffectBack = 36;
    static constexpr size_t kRowHeadFraction = 40;
    static constexpr size_t kRowStuckTime = 44;
    static constexpr size_t kRowSlowValue = 56;
    // The web object's parameter block.
    static constexpr size_t kWebBonePairs = 12;
    static constexpr size_t kWebTemplate = 16;
    static constexpr size_t kWebMaterials = 20;     // head, torso, full
    static constexpr size_t kWebMaterialAnims = 32; // head, torso, full
    static constexpr size_t kWebLargeTemplate = 44;
    static constexpr size_t kWebLargeBonePairs = 48;
    static constexpr size_t kWebSmallBonePairs = 52;
    static constexpr size_t kWebSmallTemplate = 56;
    // A bone-pair entry.
    static constexpr size_t kPairEnemyBone = 12;
    static constexpr size_t kPairWebBone = 16;
    static constexpr size_t kPairFollowsOnlyWithAll = 20;

    static constexpr uint32_t kMsgWebShotHit = 0x447483BE;   // HitData
    static constexpr uint32_t kMsgWebbedToWall = 0xB36BD74E; // WebbedWallObjectData
    static constexpr uint32_t kMsgKillWallWeb = 0x86D3D3DE;
    static constexpr uint32_t kMsgDisableMaterial = 0x3CB368DC; // u32 material
    static constexpr uint32_t kMsgUpdateWebBones = 0x7B5623DD;  // optional pointer: the wall object's bones
    static constexpr uint32_t kMsgAskStuck = 0x624EA0AC;        // u32* out: 2 when stuck
    static constexpr uint32_t kAnswerStuck = 2;
    static constexpr uint32_t kAnimEventBonesFollowAll = 0x4D5203CE;

    EnemyWebStun();
    ~EnemyWebStun() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;
    void InitAnimHandle() override;

    bool SetEnemyWebStunned(const HitData& hit);
    bool NotifyGettingHit();
    void FreeEnemyFromWebStun();
    void TryKillWallWebbedEffect();
    void ReturnToWebStun();
    // Stunned with a live web at or above the torso threshold.
    bool IsWebStuckAtTorso() const { return mhWebObject != kNoGameObjHandle && mfWebLevel >= mfTorsoThreshold; }
    void PostUpdateWebbedEffectBones(bool wall);

    void EnterTorsoHit(uint32_t previous);
    void EnterStuckInSomeWay(uint32_t previous);
    void ExitStuckInSomeWay(uint32_t next);
    void EnterTorsoStuck(uint32_t previous);
    void EnterHeadStuck(uint32_t previous);
    void EnterStuck(uint32_t previous);
    void UpdateStuckStage(float dt);
    void UpdateStuck(float dt);

    bool mbInitialised = false;
    bool mbBonesFollowAll = false;
    bool mbHasWebShot = false;
    bool mbReturning = false;
    float mfWebMultiplier = 1.0f;
    float mfWebLevel = -1.0f;
    float mfHeadThreshold = 0.0f;
    float mfTorsoThreshold = 0.0f;
    float mfStuckThreshold = 0.0f;
    float mfStuckTimer = 0.0f;
    uint32_t muiParamRow = 0;
    uint32_t muiStruggleState = STRUGGLE_IDLE;
    uint32_t muiNextState = kNoNextState;
    GameObjHandle mhWallWebObject = kNoGameObjHandle;
    GameObjHandle mhWebObject = kNoGameObjHandle;
    uint32_t mauiMaterials[3] = {};
    uint32_t mauiMaterialAnims[3] = {};
    const BaseArgs* mpStunParams = nullptr;
    const BaseArgs* mpWebObjectParams = nullptr;
    uint32_t muiEffectFront = EFFECT_STUN;
    uint32_t muiEffectBack = EFFECT_STUN;
    StaticArray<BonePair, kMaxBonePairs> mBonePairs;
    ResourceHandle mahStunAnims[ANIM_COUNT];

    // Set by the owner: its web-stun parameters (null: web hits do nothing)
    // and its action lists.
    const BaseArgs* mpOwnerStunParams = nullptr;
    ActionList maActionLists[ACTIONS_COUNT];

private:
    enum Material_e : uint32_t {
        MATERIAL_HEAD = 0,
        MATERIAL_TORSO = 1,
        MATERIAL_FULL = 2,
    };

    BaseEnemy& Enemy() const;
    void InitData(uint32_t hitFlags);
    const BaseArgs* Row() const;
    void InitWebObject(bool wall, const WebbedWallObjectData* record);
    void BuildBonePairs(GameObjHandle web, size_t arrayOffset);
    void KillWebObject();
    void ActivateWebObject();
    void EnableMaterial(Material_e material, bool enable);
    void PlayMaterialAnim(Material_e material);
    uint32_t GetDirection() const;
    void HandleWebShotDamage(const HitData& hit, bool reaction);
    bool CheckWantedState(uint32_t effect, bool behind, bool alreadyStuck, const HitData& hit);
    void CheckModuleActivation();
    void TryPlayReactionAnimation(uint32_t direction, bool additive);
    bool CheckWallProximity();
    void PlayOnReactionLayer(Anim_e slot, float blend, uint32_t flags, bool randomRate);
    void FireActions(Actions_e list) const;
    void ResetStun();
    bool InStunState() const;
    void HandleWebShotHit(const HitData& hit);
};
