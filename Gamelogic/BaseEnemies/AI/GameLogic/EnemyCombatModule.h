// The combat brain every enemy carries. It builds the enemy's combat tree
// from data and runs it after all logic each frame; the attack module the
// tree selects runs on the attack layer. Around the tree it keeps the
// weapon copies the attacks hang on the enemy's bones, plays the combat
// animation on entering combat, drives the taunts while the target is the
// hero (with the shared taunt token), and lets level data switch the tree.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModuleUpdateInfo.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class AttackModule;
class BaseEnemy;
class BaseEnemyNavigationModule;
class BTBaseNode;
struct BaseArgs;
struct UpdateBehaviorMsgData;

class EnemyCombatModule : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateThink = 0;
    static constexpr uint32_t kStateCount = 2;
    static constexpr uint32_t kLayerNavigation = 0;
    static constexpr uint32_t kLayerAttack = 1;
    static constexpr uint32_t kLayerThink = 2;
    static constexpr uint32_t kLayerCount = 3;
    static constexpr uint32_t kMaxWeapons = 3;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint8_t kNoBone = 255;
    // The animation kind of the combat animation in the enemy's list.
    static constexpr uint32_t kAnimKindCombat = 46;
    // The cue attack and reaction animations play on.
    static constexpr uint32_t kCombatCue = 0x4E7D63B4;

    static constexpr uint32_t kMsgSwitchCombatTree = 0xA9CA0BB8;
    static constexpr uint32_t kMsgTauntTokenBack = 0xB2C5AB45;
    static constexpr uint32_t kMsgWeaponActivation = 0x313CF463; // WeaponKey
    static constexpr uint32_t kMsgTauntRequest = 0xEA9ABACA;
    static constexpr uint32_t kMsgDropWeapon = 0xD31E5E69; // GameObjHandle of the source object
    static constexpr uint32_t kActionSwitchCombatTree = kMsgSwitchCombatTree;
    static constexpr uint32_t kActionWeaponActivation = kMsgWeaponActivation;
    static constexpr uint32_t kActionDropWeapon = 0x778D36A8;

    // Fields of the enemy's combat set-up block.
    static constexpr uint32_t kSetupTreeId = 0x0C;
    static constexpr uint32_t kSetupSwitchSetupId = 0x10;
    static constexpr uint32_t kSetupHaloColour = 0x14; // four floats
    static constexpr uint32_t kSetupDisengageDistance = 0x24;
    // Fields of the enemy's combat parameter block (seconds).
    static constexpr uint32_t kParamsUnreachableTauntDelayMin = 0x0C;
    static constexpr uint32_t kParamsUnreachableTauntDelayMax = 0x10;
    static constexpr uint32_t kParamsTauntDelayMin = 0x14;
    static constexpr uint32_t kParamsTauntDelayMax = 0x18;
    static constexpr uint32_t kParamsCombatTauntActions = 0x1C;
    static constexpr uint32_t kParamsAttackBuildUpActions = 0x20;
    static constexpr uint32_t kParamsAttackLaunchActions = 0x24;
    static constexpr uint32_t kParamsAttackBuildUpEndActions = 0x28;
    static constexpr uint32_t kParamsEnemyType = 0x2C;
    // Fields of a tree switch record (a block, or the switch action).
    static constexpr uint32_t kSwitchTreeId = 0x0C;
    static constexpr uint32_t kSwitchNavigationParamsId = 0x10;
    static constexpr uint32_t kSwitchSlotRing = 0x14;
    static constexpr uint32_t kSwitchAnimHelperId = 0x18;
    // The animation list of an animation helper block and its entries.
    static constexpr uint32_t kAnimListOffset = 0x0C;
    static constexpr uint32_t kAnimEntryName = 0x0C;
    static constexpr uint32_t kAnimEntryKind = 0x10;
    static constexpr uint32_t kAnimKindNone = 0;
    // Fields of the weapon actions.
    static constexpr uint32_t kActionWeaponObject = 0x0C;
    static constexpr uint32_t kActionWeaponBone = 0x10;
    static constexpr uint32_t kActionWeaponActivate = 0x14;

    // The hero must stand this much higher than the enemy's combat slot to
    // be out of reach.
    static constexpr float kfUnreachableHeight = 1.5f;

    // One weapon copy hung on a bone of the enemy; the same record is the
    // key of weapon look-ups (handle: the source object).
    struct WeaponEntry {
        GameObjHandle mhCopy;
        uint32_t muiBone;
        bool mbHeld;
        // The bone's last world position, then the move since the reading
        // before; all infinite until read.
        float mafData[6];
    };
    static constexpr uint32_t kWeaponPosition = 0;
    static constexpr uint32_t kWeaponVelocity = 3;

    // Payload of the weapon activation message.
    struct WeaponKey {
        uint8_t mbActivate;
        GameObjHandle mhSource;
        uint32_t muiBone;
        uint8_t mbFlag;
        float mafData[6];
    };

    explicit EnemyCombatModule(BaseEnemyNavigationModule& navigation);
    ~EnemyCombatModule() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void InitAnimHandle() override;

    // The enemy's combat set-up and combat parameter blocks; null: none.
    void SetParams(const BaseArgs* setup, const BaseArgs* params);

    // Clears the data, then builds the set-up's tree.
    uint32_t Reset();
    void ResetBrain(uint32_t treeId);
    // The running attack module leaves; the runner starts over.
    void ResetCombatBrain();
    // One evaluation at once; the attack module it selected, or null.
    AttackModule* ForceTreeUpdate();
    void ForceAttackModule(AttackModule* module);
    void SwitchCombatTree();
    void ClearData();

    // Weapons.
    void ValidateAndCopyWeapon(uint32_t objectId, uint32_t bone, GameObjHandle& out);
    void DropWeapon(const GameObjHandle& source);
    void DropAllWeapon();
    void ResetWeaponData();
    // Each weapon still held reads its bone's world position; from the
    // second reading on it keeps the move since the previous one.
    void TrackWeaponVelocities();
    bool TryKillWeapons();

    bool ShouldDoHeroUnreachableTaunt() const;

    BehaviorTreeModule& GetBrain() { return mBrain; }
    // The attack module the attack layer runs; null when none.
    AttackModule* GetCurrentAttack() const;
    BaseEnemyNavigationModule& GetNavigation() const { return *mpNavigation; }
    uint32_t GetWeaponCount() const { return maWeapons.GetCount(); }
    const WeaponEntry& GetWeapon(uint32_t index) const { return maWeapons[index]; }
    ResourceHandle GetCombatAnimation() const { return mhCombatAnimation; }
    AnimTreeHelper& GetAnimHelper() { return mAnimHelper; }
    const BaseArgs* GetSetup() const { return mpSetup; }
    const BaseArgs* GetParams() const { return mpParams; }
    bool HoldsTauntToken() const { return mbTauntTokenHeld; }
    bool IsTauntTimerRunning() const { return mbTauntTimerRunning; }
    uint32_t GetTauntTimer() const { return muiTauntTimer; }

    // True after construction and after every tree switch: the enemy's
    // post-reset rebuilds the tree.
    bool mbTreeSwitched = true;
    // Set by attacks whose projectiles need attack tokens.
    bool mbUsesTokenManager = false;

private:
    BaseEnemy& Enemy() const;
    BehaviorTreeModuleUpdateInfo MakeBankTable() const;
    void PostUpdateThink(float dt);
    void UpdateTaunts();
    void StartTauntTimer(float minDelay, float maxDelay, bool ordinary);
    uint32_t HandleTimer(void* data);
    void TakeTauntToken();
    void GiveTauntTokenBack();
    void ApplyBehavior(const UpdateBehaviorMsgData& msg);
    // Asks the attack layer to leave what it runs.
    void ClearAttackLayer();
    // The attack layer leaves its module now, through its exits and 129,
    // so that no slot keeps a module that is about to be freed.
    void ReleaseAttackLayer();
    void FreeTree();
    void ApplySwitch(const BaseArgs& record);
    // The combat animation from the list's kind-46 entries; the entry count.
    uint32_t ScanAnimList(const BaseArgs& list);
    void HandleDropRequest(GameObjHandle source);
    void ActivateWeapon(const WeaponKey& key);
    WeaponEntry* FindWeapon(uint32_t bone, GameObjHandle source);
    float CombatParam(uint32_t offset) const;

    StaticArray<WeaponEntry, kMaxWeapons> maWeapons;
    BTBaseNode* mpTreeStorage = nullptr;
    BehaviorTreeModule mBrain;
    AnimTreeHelper mAnimHelper;
    ResourceHandle mhCombatAnimation = kNoResourceHandle;
    bool mbTauntTimerRunning = false;
    bool mbTauntTokenHeld = false;
    bool mbTauntTimerOrdinary = true;
    uint32_t muiTauntTimer = 0;
    BaseEnemyNavigationModule* mpNavigation;
    const BaseArgs* mpSetup = nullptr;
    const BaseArgs* mpParams = nullptr;
};
