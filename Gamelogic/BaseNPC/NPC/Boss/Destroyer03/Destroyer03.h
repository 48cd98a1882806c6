// The third destroyer boss: a giant walking robot that the hero rides. The
// fight's pieces stay authored around a reference point and the boss shows
// them on its moving body as their render-position override manager. The
// fight is a chain of cutscenes and button mashes placed in the level; the
// boss starts them and reacts to their ends, spawns enemies that ride along
// and fire volleys at the hero, and hands a stage of phase 1 to a second
// fighter.
//
// Layers: 0 ride frame, 1 fight, 2 phase-1 stage, 3 mash, 4 ghosts module,
// 5 camera module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BaseBoss.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BossArgsReader.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Boss_GhostsMgrModule.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03CameraModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct ActionContext;
struct AnimCueEnd_MsgData;

class Destroyer03 : public BaseBoss {
public:
    enum State_e : uint32_t {
        STATE_INSTANCES_ACTIVE = 0,
        STATE_INTRO = 1,
        STATE_PHASE1 = 2,
        STATE_PHASE2 = 3,
        STATE_P1_COMBAT = 4,
        STATE_P1_DORRIK = 5,
        STATE_GAME_OVER = 6,
        STATE_MASHING = 7,
        STATE_DODGE_WARNING = 8,
        STATE_BOSS_DEATH = 9,
        STATE_COUNT = 10,
    };

    enum Layer_e : uint32_t {
        LAYER_RIDE = 0,
        LAYER_FIGHT = 1,
        LAYER_STAGE = 2,
        LAYER_MASH = 3,
        LAYER_GHOSTS = 4,
        LAYER_CAMERA = 5,
        LAYER_COUNT = 6,
    };

    enum IntroStates_e : uint32_t {
        INTRO_NONE = 0,
        INTRO_FIRST_CUTSCENE = 1,
        INTRO_VENT = 2,
        INTRO_SECOND_CUTSCENE = 3
    };

    // The boss's persistent record.
    enum Stage_e : uint32_t { STAGE_NONE = 0, STAGE_PHASE1 = 1, STAGE_DORRIK = 2, STAGE_PHASE2 = 3 };

    // Ghost phases.
    static constexpr uint32_t kGhostsStageChange = 0;
    static constexpr uint32_t kGhostsSecondStage = 2;
    static constexpr uint32_t kGhostsCombat = 3;

    // Flags byte.
    static constexpr uint8_t kFlagGhostsValid = 0x1;
    static constexpr uint8_t kFlagListening = 0x2;
    static constexpr uint8_t kFlagVent = 0x4;
    static constexpr uint8_t kFlagInstancing = 0x8;
    static constexpr uint8_t kFlagMash = 0x10;
    static constexpr uint8_t kFlagDodged = 0x20;
    static constexpr uint8_t kFlagProjectiles = 0x40;
    // Walk flags.
    static constexpr uint8_t kWalkTurning = 0x1;
    static constexpr uint8_t kWalkStopped = 0x2;

    // Messages.
    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgAnimEvent = 6;
    static constexpr uint32_t kMsgRedirected = 144;
    static constexpr uint32_t kMsgStartFight = 0x48A944B0;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgDorrikAnimEnded = 0x1D3AA84A;
    static constexpr uint32_t kMsgIgnored7EA3 = 0x7EA38781;
    static constexpr uint32_t kMsgMashHalo = 0x258523E6; // u8 on
    static constexpr uint32_t kMsgSpawnEnemy = 0x3F050519;
    static constexpr uint32_t kMsgEnemyDone = 0x5FE7BEA4;      // enemy handle
    static constexpr uint32_t kMsgEnemyDestroyed = 0xB206D01B; // enemy handle
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgJumpToPhase2 = 0x733E5BAF;
    static constexpr uint32_t kMsgAddOverride = 0x91B8AAD3; // object handle
    static constexpr uint32_t kMsgGetReward = 0xB4507AB3;   // u32 out
    // Animation events.
    static constexpr uint32_t kEventLookAtBoneOn = 0xC2B6AE01;
    static constexpr uint32_t kEventLookAtBoneOff = 0xDF09B38E;
    // Sent by the boss.
    static constexpr uint32_t kMsgObject80 = 0xD2ADBFA2; // u8
    static constexpr uint32_t kMsgRemoveEnemy = 0x4F9B9739;
    static constexpr uint32_t kMsgActivateEnemyCopy = 0x2F6114F8;
    static constexpr uint32_t kMsgHeroPlace = 0xDE9BD958;        // BXMatrix4
    static constexpr uint32_t kMsgHeroAnimation = 0xE8D78311;    // resource
    static constexpr uint32_t kMsgHeroDodgeWarning = 0xC5845BAA; // u32
    static constexpr uint32_t kMsgHeroMashFail = 0xA57BC60D;     // u32
    static constexpr uint32_t kMsgHeroMashHurt = 0xA3E3C28F;     // u32
    static constexpr uint32_t kMsgHeroMashDrop = 0xF55E3C16;     // u32
    static constexpr uint32_t kMsgHeroMashTimeOut = 0xDDDEF9A4;  // u32
    static constexpr uint32_t kMsgHeroGameOver = 0x3F9A75C2;
    static constexpr uint32_t kMsgHeroCamera = 0x35DFB73A;       // camera handle
    static constexpr uint32_t kMsgHeroRideListener = 0x923FE945; // boss handle
    static constexpr uint32_t kMsgHeroRideEnd = 0xF0B031B7;      // boss handle
    static constexpr uint32_t kMsgHeroUp = 0x090E0640;           // BXVector3
    static constexpr uint32_t kMsgContextualGhosts = 0xFDC14BFD;
    static constexpr uint32_t kMsgMashStart = 0xE3A48A39;
    static constexpr uint32_t kMsgMashArm = 0x943BD5CB;
    static constexpr uint32_t kMsgPlayCutscene = 0x9D9A1F70;
    static constexpr uint32_t kMsgStopCutscene = 0x4C5B6EE6;
    static constexpr uint32_t kMsgFighterBoss = 0x4D9C1AE5; // boss handle
    static constexpr uint32_t kMsgWallCrawl = 0x56E9C8CB;
    static constexpr uint32_t kMsgRewardXP = 0x461C9F4B;
    static constexpr uint32_t kMsgRewardDone = 0xD27F3CE4;

    // Actions (id = second word, parameter = fourth word).
    static constexpr uint32_t kActionConsumedA = 0xF96B03A3;
    static constexpr uint32_t kActionConsumedB = 0x640ED6D8;
    static constexpr uint32_t kActionMashDone = 0x13D29AE9;
    static constexpr uint32_t kActionMashFail = 0x40B8DD8C;
    static constexpr uint32_t kActionIntroSecond = 0xFE64A612;
    static constexpr uint32_t kActionCutsceneEnd = 0x9F34F192;
    static constexpr uint32_t kActionStageChangeA = 0x282622D9;
    static constexpr uint32_t kActionStageChangeB = 0x7AE766EF;
    static constexpr uint32_t kActionDorrikWave1 = 0x4BE293AA;
    static constexpr uint32_t kActionDorrikWave0 = 0x840AC777;
    static constexpr uint32_t kActionVolleyResetA = 0x8767DC4C;
    static constexpr uint32_t kActionVolleyResetB = 0xF3534D58;
    static constexpr uint32_t kActionDeactivateObject = 0x89F67564;
    static constexpr uint32_t kActionDodged = 0x990A8A84;
    static constexpr uint32_t kActionClearDodged = 0xE91C68AD;
    static constexpr uint32_t kActionActivateSelf = 0xC39FACB3;
    static constexpr size_t kActionParameter = 12;

    // Construction arguments.
    static constexpr size_t kArgThirdFrame = 0x10;
    static constexpr size_t kArgSpawnFrame = 0x14;
    static constexpr size_t kArgReference = 0x18;
    static constexpr size_t kArgCameraInstance = 0x1C;
    static constexpr size_t kArgBossBone = 0x20;
    static constexpr size_t kArgGhosts = 0x24;
    static constexpr size_t kArgDorrik = 0x28;
    static constexpr size_t kArgDorrikAnim = 0x2C;
    static constexpr size_t kArgIntroEnterActions = 0x30;
    static constexpr size_t kArgIntroExitActions = 0x34;
    static constexpr size_t kArgPhase1EnterActions = 0x38;
    static constexpr size_t kArgPhase1ExitActions = 0x3C;
    static constexpr size_t kArgPhase2EnterActions = 0x40;
    static constexpr size_t kArgPhase2ExitActions = 0x44;
    static constexpr size_t kArgKeepHeroCutscene = 0x48;
    static constexpr size_t kArgVent = 0x50;
    static constexpr size_t kArgBoneA = 0x58;
    static constexpr size_t kArgBoneB = 0x5C;
    static constexpr size_t kArgBoneC = 0x60;
    static constexpr size_t kArgCarrier = 0x64;
    static constexpr size_t kArgResetWave1 = 0x68;
    static constexpr size_t kArgResetWave0 = 0x6C;
    static constexpr size_t kArgWallCrawl = 0x74;
    static constexpr size_t kArgLookAt = 0x78;
    static constexpr size_t kArgFightCamera = 0x7C;
    static constexpr size_t kArgObject80 = 0x80;
    static constexpr size_t kArgObject84 = 0x84;
    static constexpr size_t kArgCameraBone = 0x88;
    static constexpr size_t kArgC1 = 0x8C;
    static constexpr size_t kArgC2 = 0x90;
    static constexpr size_t kArgC3 = 0x94;
    static constexpr size_t kArgC4 = 0x98;
    static constexpr size_t kArgC5 = 0x9C;
    static constexpr size_t kArgC6 = 0xA0;
    static constexpr size_t kArgStageChangeA = 0xA8;
    static constexpr size_t kArgStageChangeB = 0xAC;
    static constexpr size_t kArgDeathActions = 0xB0;
    static constexpr size_t kArgGameOverActions = 0xB4;
    static constexpr size_t kArgRideAlong = 0xB8;
    static constexpr size_t kArgPlacedA = 0xBC;
    static constexpr size_t kArgPlacedB = 0xC0;
    static constexpr size_t kArgPlacedC = 0xC4;
    static constexpr size_t kArgM1 = 0xC8;
    static constexpr size_t kArgM2 = 0xCC;
    static constexpr size_t kArgM3 = 0xD0;
    static constexpr size_t kArgSwitchD4 = 0xD4;
    static constexpr size_t kArgSwitchD8 = 0xD8;
    static constexpr size_t kArgSwitchDC = 0xDC;
    static constexpr size_t kArgSwitchE0 = 0xE0;
    static constexpr size_t kArgSwitchE4 = 0xE4;
    static constexpr size_t kArgSwitchE8 = 0xE8;
    static constexpr size_t kArgIntroObject = 0xF0;
    static constexpr size_t kArgDodgeWindow = 0xF4;
    static constexpr size_t kArgMashDelayMin = 0xF8;
    static constexpr size_t kArgMashDelayMax = 0xFC;
    static constexpr size_t kArgHeroAnimation = 0x12C;
    static constexpr size_t kArgGameOverCutscene = 0x130;
    static constexpr size_t kArgDorrikActions = 0x134;
    static constexpr size_t kArgWalkSpline = 0x138;
    static constexpr size_t kArgWalkAnim = 0x13C;
    static constexpr size_t kArgUpperAnim = 0x140;
    static constexpr size_t kArgTurnAnim = 0x144;
    static constexpr size_t kArgFighter = 0x154;
    static constexpr size_t kArgI1 = 0x158;
    static constexpr size_t kArgI2 = 0x15C;
    static constexpr size_t kArgRegenRatio = 0x160;
    static constexpr size_t kArgEnemyTemplate = 0x168;
    static constexpr size_t kArgEnemiesWave0 = 0x16C;
    static constexpr size_t kArgEnemiesWave1 = 0x170;
    static constexpr size_t kArgIntervalWave0 = 0x174;
    static constexpr size_t kArgIntervalWave1 = 0x178;
    static constexpr size_t kArgProjectileTemplate = 0x17C;
    static constexpr size_t kArgProjectileBone = 0x180;
    static constexpr size_t kArgImpact = 0x184;
    static constexpr size_t kArgVolleyHit = 0x188;
    static constexpr size_t kArgVolleyHitActions = 0x18C;
    static constexpr size_t kArgListener = 0x190;
    static constexpr size_t kArgVelocityMask = 0x198;

    // Fixed names.
    static constexpr uint32_t kFighterName = 0x5430FFA8;
    static constexpr uint32_t kGripA = 0xC0B2DB4A;
    static constexpr uint32_t kGripB = 0x04D0F095;
    static constexpr uint32_t kSecondStageBone = 0xADE3C6C2;
    static constexpr uint32_t kWalkLayer = 0x0E51B604;
    static constexpr uint32_t kUpperLayer = 0x8F8837FC;
    static constexpr uint32_t kObjectsLayer = 0x5E26D394;
    static constexpr uint32_t kNoName = BossArgsReader::kNoName;
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    static constexpr uint32_t kMaxEnemies = 10;
    static constexpr uint32_t kMaxOverrides = 10;
    static constexpr uint32_t kProjectileCount = 10;
    static constexpr uint32_t kVolleyShots = 9;
    static constexpr uint32_t kHeroGhosts = 3;
    static constexpr uint32_t kMaxUpSamples = 15;
    static constexpr uint32_t kGroupMask = 0x0110A000;
    static constexpr uint32_t kRewardAnswer = 32;
    static constexpr uint32_t kHeroMashBit = 0x1000;

    // Timings, speeds and distances.
    static constexpr float kfWalkSpeed = 15.0f;
    static constexpr float kfWalkStartProgress = 100.0f;
    static constexpr float kfShootPeriod = 0.2f;
    static constexpr float kfRampStep = 0.1f;
    static constexpr float kfScatter = 0.4f;
    static constexpr float kfProjectileSpeed = 20.0f;
    static constexpr float kfProjectileBack = 3.5f;
    static constexpr float kfImpactDepth = 2.0f;
    static constexpr float kfHeroRideLift = 1.0f;
    static constexpr float kfSecondStageLift = 2.0f;
    static constexpr float kfSampleStep = 0.1f;
    static constexpr float kfMinCameraUp = 0.8f;
    static constexpr float kfMinHeroUp = 0.9f;

    // Animation play parameters.
    static constexpr uint32_t kPlayLooped = 1;
    static constexpr uint32_t kPlayTurn = 16;
    static constexpr uint8_t kTransitionNone = 0;
    static constexpr uint8_t kTransitionBlend = 1;
    static constexpr float kfDorrikBlend = 0.2f;
    static constexpr uint32_t kPlayLastWord = 3;

    struct Enemy {
        GameObjHandle mhObject = kNoGameObjHandle;
        uint8_t mbAlive = 0;
    };

    // Payload of the hero's and the manager's contextual-ghost answers.
    struct HeroGhosts_MsgData {
        GameObjHandle mahGhosts[kHeroGhosts];
    };
    struct ManagerGhost_MsgData {
        GameObjHandle mhObject;
        GameObjHandle mhGhost;
    };
    struct Reward_MsgData {
        GameObjHandle mhBoss;
        uint32_t muiReward;
    };

    explicit Destroyer03(const BaseArgs* args);
    ~Destroyer03() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    bool IsFunctional(GameObjHandle) override { return true; }

    void Activate();
    void Deactivate();
    void StartFight();
    void IntroProgress(uint32_t stage);
    void HandleCutsceneEnd(GameObjHandle cutscene);
    void HandleBMashDone(GameObjHandle mash);
    void HandleBMashFail(GameObjHandle mash);
    void HandleBMashTimeOut(GameObjHandle mash);
    void JumpToPhase2();
    void SpawnEnemy();
    void SentinelShoot();
    void UpdateProjectiles(float dt);
    // Advances the walk along its spline by step.
    void Walk(float step);

    // The ride frame.
    void InitInstancing();
    void DisableInstancing();
    void EnableRenderPosOverride(bool on);
    void PostPhysicInstancesUpdate();
    void TransformCamera(float dt);
    void UpdateHeroUp();
    void PostPhysicUpdateInstances(float dt);

    uint8_t GetFlags() const { return muiFlags; }
    uint32_t GetIntroStage() const { return muiIntroStage; }
    uint32_t GetCombatWave() const { return muiCombatWave; }
    uint32_t GetEnemyCount() const { return muiEnemyCount; }
    const Enemy& GetEnemy(uint32_t i) const;
    uint32_t GetSpawned() const { return muiSpawned; }
    uint32_t GetAllowed() const { return muiAllowed; }
    uint32_t GetProjectileIndex() const { return muiProjectile; }
    float GetShootRamp() const { return mfShootRamp; }
    float GetMashTimer() const { return mfMashTimer; }
    uint32_t GetExtraOverrideCount() const { return muiExtraCount; }
    uint32_t GetRideAlongCount() const { return muiRideAlongCount; }
    GameObjHandle GetProjectile(uint32_t i) const;
    const BXMatrix4& GetInstanceTransform() const { return mInstance; }
    const BXMatrix4& GetHeroStart() const { return mHeroStart; }
    const BXVector3& GetSmoothedUp() const { return mSmoothedUp; }
    const BXVector3& GetReference() const { return mReference; }
    uint32_t GetBossBone() const { return muiBossBone; }
    uint32_t GetUpSampleCount() const { return muiSampleCount; }
    const BXVector3& GetOldestUpSample() const;
    Destroyer03CameraModule& GetCamera() { return mCamera; }
    GameObjHandle GetLookAtTarget() const { return mhLookAt; }
    uint8_t GetWalkFlags() const { return muiWalkFlags; }

    // The walk along the spline, shared by every third destroyer.
    static inline float smfProgress = kfWalkStartProgress;
    static inline float smfDirection = 1.0f;

private:
    void RegisterStates();
    BossArgsReader Args() const { return BossArgsReader(GetArgs()); }
    void FireActions(size_t offset, GameObjHandle actor = kNoGameObjHandle) const;
    void SetGhostPhase(uint32_t phase);
    void CloseTingle();
    void OpenTingle();
    void SetHalo(GameObjHandle object, bool on) const;
    void ActivateObject(GameObjHandle object, bool on) const;
    void ActivateArg(size_t offset, bool on) const;
    void SendTo(GameObjHandle target, uint32_t id, const void* data = nullptr) const;
    void PostTo(GameObjHandle target, uint32_t id, const void* data = nullptr, uint32_t size = 0) const;
    void PostHeroPlace(const BXMatrix4& frame) const;
    void SetInBossFight(bool on) const;
    uint32_t ReadStage(bool& found) const;
    void WriteStage(uint32_t stage) const;
    void PlayDorrikAnim();
    void PlayWalkAnims();
    void StopWalkAnims();
    void AttachDorrik(GameObjHandle parent, size_t boneArg);
    void ResetHierarchyArg(size_t offset) const;
    void ReleaseGrips() const;
    void PlaceHeroOnRide();
    void RemoveEnemyAt(uint32_t i);
    void ClearEnemies();
    bool IsCutscene(GameObjHandle object, size_t offset) const;
    void HandleAnimEnd(const AnimCueEnd_MsgData* end);
    void ResolveRideObjects();
    void WriteRenderPositions(void* data) const;
    void RemoveKilledExtraOverrides();

    // States.
    void EnterInstancesActive(uint32_t previous);
    void UpdateInstancesActive(float dt);
    void ExitInstancesActive(uint32_t next);
    void EnterIntro(uint32_t previous);
    void ExitIntro(uint32_t next);
    void EnterPhase1(uint32_t previous);
    void UpdatePhase1(float dt);
    void ExitPhase1(uint32_t next);
    void EnterPhase2(uint32_t previous);
    void ExitPhase2(uint32_t next);
    void EnterP1Combat(uint32_t previous);
    void UpdateP1Combat(float dt);
    void ExitP1Combat(uint32_t next);
    void EnterP1Dorrik(uint32_t previous);
    void EnterGameOver(uint32_t previous);
    void EnterMashing(uint32_t previous);
    void UpdateMashing(float dt);
    void EnterDodgeWarning(uint32_t previous);
    void UpdateDodgeWarning(float dt);
    void ExitDodgeWarning(uint32_t next);
    void EnterBossDeath(uint32_t previous);

    Boss_GhostsMgrModule mGhosts;
    uint8_t muiFlags = 0;
    Enemy maEnemies[kMaxEnemies];
    uint32_t muiEnemyCount = 0;
    GameObjHandle mahRideAlong[kMaxOverrides] = {};
    uint32_t muiRideAlongCount = 0;
    GameObjHandle mahExtra[kMaxOverrides] = {};
    uint32_t muiExtraCount = 0;
    GameObjHandle mahProjectiles[kProjectileCount] = {};
    GameObjHandle mahHeroGhosts[kHeroGhosts] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle};
    GameObjHandle mhManagerGhost = kNoGameObjHandle;

    // The up-sample ring: oldest at muiSampleHead.
    BXVector3 maUpSamples[kMaxUpSamples];
    uint32_t muiSampleHead = 0;
    uint32_t muiSampleCount = 0;
    float mfSampleTimer = 0.0f;
    BXVector3 mSmoothedUp;

    BXMatrix4 mInstance;
    BXMatrix4 mHeroStart;
    BXMatrix4 mThird;
    BXMatrix4 mSpawnFrame;
    BXVector3 mReference;
    BXMatrix3 mProjectileBasis;
    BXVector3 mProjectileOffset;

    GameObjHandle mhSelf = kNoGameObjHandle;
    GameObjHandle mhCameraInstance = kNoGameObjHandle;
    GameObjHandle mhSavedCamera = kNoGameObjHandle;
    GameObjHandle mhIntroObject = kNoGameObjHandle;
    GameObjHandle mhDorrik = kNoGameObjHandle;
    GameObjHandle mhFighter = kNoGameObjHandle;
    GameObjHandle mhHalo = kNoGameObjHandle;
    GameObjHandle mhImpact = kNoGameObjHandle;
    GameObjHandle mhProjectileTemplate = kNoGameObjHandle;
    GameObjHandle mhListener = kNoGameObjHandle;
    GameObjHandle mhLookAt = kNoGameObjHandle;
    GameObjHandle mhObject84 = kNoGameObjHandle;

    AnimTreeHelper mDorrikTree;
    AnimTreeHelper mWalkTree;
    Destroyer03CameraModule mCamera;

    float mfSpawnTimer = 0.0f;
    float mfSpawnInterval = 0.0f;
    float mfShootTimer = 0.0f;
    float mfShootRamp = 0.0f;
    float mfMashTimer = 0.0f;
    uint32_t muiSpawned = 0;
    uint32_t muiAllowed = 0;
    uint32_t muiProjectile = 0;
    uint32_t muiBossBone = 0;
    uint32_t muiSavedCameraBone = 0;
    uint8_t muiWalkFlags = 0;
    uint32_t muiCombatWave = 0;
    uint32_t muiIntroStage = INTRO_NONE;
    uint32_t muiTingle = 0;
};

BaseObject* GLInstanciateDestroyer03(const BaseArgs* args, uint32_t* first, uint32_t* second);
