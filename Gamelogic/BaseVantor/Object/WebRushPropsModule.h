// The composite-object module that makes a world prop a web-rush target
// with a scripted interaction: it offers a ghost on one of the prop's anchor
// bones while the hero can see it, hands the hero the interaction module on
// landing, plays the prop's own animation whose event damages the enemies
// around it, leaves the prop where the animation put it, warns and releases
// the enemies in range, saves whether it was used and resets on "Activate".
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushInteraction.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct AoeDataIn;
struct AoeHitData;
struct WebRopeData;
struct WebRushInteractionData;
struct WebRushGhostParams;

namespace ParamDescBlocks {

struct StartWebRopeArgs;

// The object's own block.
struct CompositeObjectWebRushPropsArgs : BaseArgs {
    // Game id of "COMPOSITEOBJECTWEBRUSHPROPS".
    static constexpr uint32_t kTypeId = 0xE0747469;
    static constexpr size_t kOnLandActions = 0x0C;
    static constexpr size_t kOnDamageActions = 0x10;
    static constexpr size_t kSettingsCrc = 0x14;
};

// First block of the resource the object's block names.
struct WebRushPropsSettings : BaseArgs {
    static constexpr size_t kSightMinDistance = 0x0C;
    static constexpr size_t kInnerRadius = 0x10;
    static constexpr size_t kOuterRadius = 0x14;
    static constexpr size_t kInnerDamage = 0x18;
    static constexpr size_t kOuterDamage = 0x1C;
    static constexpr size_t kHeroAnim = 0x20;
    static constexpr size_t kPropAnim = 0x24;
    static constexpr size_t kEndMode = 0x28;
    static constexpr size_t kPivotBone = 0x2C;
    static constexpr size_t kRopeBones = 0x30;
    static constexpr size_t kSightMaxDistance = 0x34;
    static constexpr size_t kCrawlable = 0x38;
};

// First block of the resource 0x7BC435B9: the damage upgrades' scales.
struct WebRushPropsUpgrades : BaseArgs {
    static constexpr uint32_t kResourceName = 0x7BC435B9;
    static constexpr size_t kLevel8RadiusScale = 0x0C;
    static constexpr size_t kLevel8DamageScale = 0x10;
    static constexpr size_t kLevel9RadiusScale = 0x14;
    static constexpr size_t kLevel9DamageScale = 0x18;
};

} // namespace ParamDescBlocks

class WebRushPropsModule : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectWebRushPropsArgs;
    using Settings = ParamDescBlocks::WebRushPropsSettings;
    using Upgrades = ParamDescBlocks::WebRushPropsUpgrades;

    // The third state is never entered.
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_ACTIVE = 1,
        STATE_UNUSED = 2,
        STATE_COUNT = 3,
    };

    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint16_t kSavedBytes = 4;
    static constexpr uint32_t kMaxEnemies = CombatTableManager::kMaxEnemies;
    static constexpr uint32_t kMaxRopeBones = 4;
    static constexpr uint32_t kNoBone = 255;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    // Messages.
    static constexpr uint32_t kMsgAnimEvent = 6;
    static constexpr uint32_t kMsgRegisterCrawl = 86;
    static constexpr uint32_t kMsgHighlight = 0x1F547904;
    static constexpr uint32_t kMsgChosen = 0x53944E75;
    static constexpr uint32_t kMsgNoLongerTarget = 0x548FCDD3;
    static constexpr uint32_t kMsgGhostPosition = 0x67615D7E;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgWebRushLand = 0x89532224;
    static constexpr uint32_t kMsgStartPropAnim = 0xA441B9B7;
    static constexpr uint32_t kMsgIsAvailable = 0xA9B82541;
    static constexpr uint32_t kMsgRopeEnd = 0xD287CB17;
    static constexpr uint32_t kMsgPostDamage = 0xE8AC680E;
    static constexpr uint32_t kMsgInteractObjects = 0xFD71C16D;
    static constexpr uint32_t kEventApplyDamage = 0xA8BFC02A;
    // Actions.
    static constexpr uint32_t kActionIdle = 0x9467B851;
    static constexpr uint32_t kActionNoState = 0xE812BF41;

    static constexpr uint32_t kPropCue = 0x5E26D394;
    static constexpr uint32_t kAnimTreeName = 0xAC0AE35E;
    static constexpr uint32_t kCrawlBlock = 0xBB135B46;
    static constexpr uint32_t kLandType = 8;
    static constexpr float kfWantedLandDistance = 3.0f;
    // Enemy events.
    static constexpr uint8_t kEnemyEvent = 10;
    // The hero's combat group and what the hero is told when it is hit.
    static constexpr uint32_t kHeroCombatGroup = 15;
    // Saved word.
    static constexpr uint32_t kSavedDestroyed = 0xFFFFFFFFu;
    static constexpr uint32_t kSavedStanding = 0;
    static constexpr float kfRopeEndFadeTime = 1.25f;

    // Idle checks.
    static constexpr float kfCheckInterval = 0.1f;
    static constexpr float kfMinHeroMoveSq = 0.04f;
    static constexpr float kfSightRadius = 0.2f;
    static constexpr float kfSightLift = 0.5f;
    static constexpr uint32_t kSightObjectMask = 0x1000000;
    static constexpr uint32_t kSightEnvironmentMask = 0x80021;
    static constexpr uint32_t kSightFlags = 0x40;
    // Enemy line of sight: from above the enemy to above the target point.
    static constexpr float kfEnemyEyeHeight = 1.5f;
    static constexpr float kfTargetEyeHeight = 1.0f;

    // Rope end request: the prop fills the rope's end.
    struct RopeEnd_MsgData {
        const ParamDescBlocks::StartWebRopeArgs* mpBlock;
        WebRopeData* mpRope;
    };

    explicit WebRushPropsModule(const Args* args);
    ~WebRushPropsModule() override;

    void OnModuleRegistered() override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void RegisterCrawl(bool on);
    void InitForceGhost();
    BXVector3 CalculateGhostOffset() const;
    void CalculateGhostPos();
    void CheckEnemiesInRange(bool warn);
    void RemoveEnemiesForceIdle();
    void ApplyPropsDamage();
    void HandleAoeHit(AoeHitData& hit);
    void PostApplyDamage();
    void Reset();
    // Radius and damage scales of the unlocked upgrades; 1.0 without one
    // or without the upgrade block.
    float GetRadiusScale() const;
    float GetDamageScale() const;
    // The area request the damage event posts.
    void FillAoeRequest(AoeDataIn& request) const;

    const Args* GetArgs() const { return mpArgs; }
    const Settings* GetSettings() const { return mpSettings; }
    const WebRushGhost& GetGhost() const { return mGhost; }
    GameObjHandle GetSelf() const { return mhSelf; }
    VantorWebRushInteraction& GetInteraction() { return mInteraction; }
    uint32_t GetRopeBone(uint32_t index) const { return mauiRopeBones[index]; }
    uint32_t GetRopeBoneCount() const { return muiRopeBoneCount; }
    const BXVector3& GetTargetPoint() const { return mvTargetPoint; }
    const BXVector3& GetHomePos() const { return mvHomePos; }
    uint32_t GetEnemiesInRangeCount() const { return maEnemiesInRange.GetCount(); }
    uint32_t GetVisibleEnemyCount() const { return maVisibleEnemies.GetCount(); }
    GameObjHandle GetVisibleEnemy(uint32_t index) const { return maVisibleEnemies[index]; }
    bool IsVisible() const { return mbVisible; }
    bool IsUsed() const { return mbUsed; }
    bool IsDestroyed() const { return mbDestroyed; }
    bool IsTargeted() const { return mbTargeted; }
    bool IsCrawlRegistered() const { return mbCrawlRegistered; }
    bool IsAvailable() const;

    float ReadSetting(size_t offset) const;
    uint32_t ReadSettingWord(size_t offset) const;

private:
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void HandleWebRushLand(WebRushInteractionData& data);
    void HandleChosen(WebRushGhost& ghost);
    void HandleNoLongerTarget();
    void StartPropAnim();
    void FillRopeEnd(RopeEnd_MsgData& request) const;
    void FillInteractObjects(WebRushDynamicGhostRegister& reg);
    uint32_t Restore(uint8_t*& cursor);
    uint32_t Save(uint8_t*& cursor);
    void ResolveRopeBones();
    void SetUpdateFrequency() const;
    void FireActions(size_t offset) const;
    void KillSelf();
    // Enemies in combat count at any range when accepted.
    void FindEnemies(float radius, bool acceptInCombat);
    uint32_t SendToHero(uint32_t id, void* data) const;

    WebRushGhost mGhost;
    const Settings* mpSettings = nullptr;
    const Args* mpArgs = nullptr;
    const WebRushGhostParams* mpGhostParams = nullptr;
    uint32_t muiPivotBone = kNoBone;
    uint32_t mauiRopeBones[kMaxRopeBones] = {kNoBone, kNoBone, kNoBone, kNoBone};
    uint32_t muiRopeBoneCount = 0;
    BXVector3 mvHomePos;
    BXVector3 mvLastHeroPos;
    BXVector3 mvGhostOffset;
    BXVector3 mvTargetPoint;
    BXMatrix3 mmHomeOri;
    AnimTreeHelper mAnimTree;
    StaticArray<CombatTargettingData, kMaxEnemies> maEnemiesInRange;
    StaticArray<GameObjHandle, kMaxEnemies> maVisibleEnemies;
    uint32_t muiRopeBoneIndex = 0;
    VantorWebRushInteraction mInteraction;
    GameObjHandle mhContextualGhostMgr = kNoGameObjHandle;
    float mfCheckTimer = 0.0f;
    bool mbVisible = false;
    bool mbUsed = false;
    bool mbDestroyed = false;
    bool mbCrawlRegistered = false;
    bool mbTargeted = false;
    const Upgrades* mpUpgrades = nullptr;
    GameObjHandle mhSelf = kNoGameObjHandle;
    // The collision primitive Reset gives its flags back to.
    uint32_t muiResetPrimitive = 0;
};

uint32_t WebRushPropsModuleCreate(uint8_t* buffer, const BaseArgs* args);
