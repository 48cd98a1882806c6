// The Saurian: a creature boss fought in one arena in three phases, on the
// mini-boss base. Its fight layer runs phase 1 (ground fight under its
// combat tree; leap grabs while the hero crawls; the weak or immobilised
// move once it has taken its phase-1 damage), phase 2 (the antidote on the
// hero, a walk to the goal), a scripted carry of itself and the hero from
// the goal to the phase-3 checkpoint, and phase 3 (a smaller arena, evades
// every 10 to 15 seconds, a staged-fall zone and a fall-death zone). A
// camera layer keeps the action framed and a head layer turns its head
// toward the hero. Its hits never kill the hero and its health never falls
// to 1.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/AttackBehavior.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelector.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianImmobilized.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianEvadePhase3.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianLeapGrab.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianNavigationModule.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianWeak.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_Saurian.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_SaurianWalk.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_StagedFall.h"
#include "Gamelogic/Common/Camera/CameraManagerPOIDetails.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct ActionContext;
struct AnimEvent_MsgData;
struct HitData;

class Saurian : public BaseMiniBoss {
public:
    enum States_e : uint32_t {
        STATE_CAMERA = 3,
        STATE_PHASE1 = 4,
        STATE_PHASE2 = 5,
        STATE_PHASE2TO3 = 6,
        STATE_PHASE3 = 7,
        STATE_HEADTRACKING = 8,
        STATE_COUNT = 9,
    };
    static constexpr uint32_t kLayerCount = 7;
    static constexpr uint32_t kLayerCamera = 4;
    static constexpr uint32_t kLayerHeadTracking = 5;
    static constexpr uint32_t kLayerFight = 6;

    enum SaurianCameraFocus_e : uint8_t {
        FOCUS_NONE = 0,
        FOCUS_POINT_OF_INTEREST = 1,
        FOCUS_PHASE1_OBJECT = 2,
    };

    // Events of the fight.
    static constexpr BaseEnemyEvent_e kEventLeapGrab = static_cast<BaseEnemyEvent_e>(BossLeapGrab::kEventLeapGrab);
    static constexpr BaseEnemyEvent_e kEventPhaseMove = BaseMiniBoss::kEventEvade;

    // The parameter blocks, found by type and their fixed fields' size; the
    // phase-3 block carries its platform list after those fields.
    struct BlockKind {
        uint32_t muiSize;
        uint32_t muiType;
    };
    enum Block_e : uint32_t {
        BLOCK_PHASE1 = 0,
        BLOCK_PHASE2 = 1,
        BLOCK_PHASE3 = 2,
        BLOCK_COUNT = 3,
    };
    static constexpr BlockKind kBlockKinds[BLOCK_COUNT] = {{76, 0xD6AEB0D4}, {28, 0x4FA7E16E}, {52, 0x38A0D1F8}};
    // Phase-1 block fields.
    static constexpr uint32_t kP1FleeSpline = 12;
    static constexpr uint32_t kP1FocusObject = 16;
    static constexpr uint32_t kP1Damage = 32;
    static constexpr uint32_t kP1WeakTime = 36;
    static constexpr uint32_t kP1SecondObject = 40;
    static constexpr uint32_t kP1PinnedTime = 44;
    static constexpr uint32_t kP1MashButton = 48;
    static constexpr uint32_t kP1RightButton = 52;
    static constexpr uint32_t kP1PressCount = 56;
    static constexpr uint32_t kP1MashProp = 60;
    static constexpr uint32_t kP1Antidote = 64;
    static constexpr uint32_t kP1ClosingObject = 68;
    static constexpr uint32_t kP1ArenaCentre = 72;
    // Phase-2 block fields.
    static constexpr uint32_t kP2Goal = 12;
    static constexpr uint32_t kP2Props[3] = {16, 20, 24};
    // Phase-3 block fields.
    static constexpr uint32_t kP3Checkpoint = 12;
    static constexpr uint32_t kP3Platforms = 16;
    static constexpr uint32_t kP3FallDeathZone = 24;
    static constexpr uint32_t kP3StagedFallZone = 28;
    // A platform list entry: a record whose first field names the platform.
    static constexpr uint32_t kPlatformEntryName = 12;
    static constexpr uint32_t kPlatformEntrySize = 16;

    // The animation table: resource 0x82B9DE28, block 1, list at 12 of
    // {animation, channel resource}.
    static constexpr uint32_t kAnimTableCount = 143;
    static constexpr uint32_t kAnimTableResource = 0x82B9DE28;
    static constexpr uint32_t kAnimTableBlock = 1;
    static constexpr uint32_t kAnimTableList = 12;
    static constexpr uint32_t kAnimEntryAnim = 12;
    static constexpr uint32_t kAnimEntryChannel = 16;
    // The navigation reads every entry of the enemy's animation list.
    static constexpr uint32_t kWholeAnimList = 0xFFFFFFFFu;
    // The points of interest: phases 1 and 2, and resuming at the checkpoint.
    static constexpr uint32_t kPoiResource = 0x4DDF664D;
    static constexpr uint32_t kPoiCheckpointResource = 0x15B3DF8C;
    static constexpr uint32_t kPhase3Checkpoint = 302;

    // The logic inputs of the four face buttons.
    static constexpr uint32_t kMashInputCount = 4;
    static const uint8_t smkMashInputToLogicInputTable[kMashInputCount];
    // The player's inputs.
    static constexpr uint32_t kPlayerInputMask = 0x80;
    // The logic input of a button index of the data; an index past the
    // table uses the first button.
    static uint8_t MashInput(uint32_t index);

    // Bones and layers.
    static constexpr uint32_t kRootBone = 0x0FEA0ACF;
    static constexpr uint32_t kHeadBone = 0xA710E6BB;
    static constexpr uint32_t kSaurianLayer = SaurianNavigationModule::kSaurianLayer;
    static constexpr uint32_t kHeroLayer = 0xB37092DC;
    static constexpr uint32_t kObjectLayer = 0x5E26D394;
    // The transition's animations (table entries) and channels.
    static constexpr uint32_t kAnimTransitionSaurian = 41;
    static constexpr uint32_t kAnimTransitionHero = 42;
    static constexpr uint32_t kAnimTransitionProps[3] = {43, 44, 45};
    static constexpr uint32_t kChannelSaurianMove = 0x277DF962;
    static constexpr uint32_t kChannelHeroMove = 0x635442D2;
    static constexpr uint32_t kTransitionCountdown = 2;
    static constexpr uint32_t kTransitionCamera = 0xE63392C4;
    static constexpr uint32_t kAntidoteAnim = 0x0600E6F6;

    // Messages and actions.
    static constexpr uint32_t kMsgTransitionEnd = 0xDD8E0229;
    static constexpr uint32_t kMsgPostAnimHeadTracking = 0x4900560C;
    static constexpr uint32_t kAnimEventHitHero = 0x6289FC09;
    static constexpr uint32_t kActionActivate = 0x9B05FE55;

    // Tuning.
    static constexpr uint32_t kPhase1HealthMargin = 2000000;
    static constexpr float kfPhase1ArenaRadius = 30.0f;
    static constexpr float kfPhase3ArenaRadius = 7.0f;
    static constexpr float kfGoalReachSq = 4.0f;
    static constexpr float kfResumeDistance = 4.0f;
    static constexpr float kfAttackDelay = 10.0f;
    static constexpr float kfAttackDelaySpread = 5.0f;
    static constexpr uint32_t kHitType = 11;
    static constexpr float kfMaxHeadYaw = 1.5707964f;
    static constexpr uint32_t kMinHealthAfterHit = 2;
    // Hero state flags read by the fight.
    static constexpr uint32_t kHeroOnCrawlSurface = 0x80;
    static constexpr uint32_t kHeroStagedFallBlock = 0x10 | 0x20;
    // Zone flags.
    static constexpr uint8_t kZoneStagedFallHanded = 0x04;
    static constexpr uint8_t kZoneFallDeathKilled = 0x08;

    explicit Saurian(const BaseArgs* args);
    ~Saurian() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    bool HandleHit(HitData* hit) override;
    bool HandleAnimEvent(AnimEvent_MsgData* event) override;
    void InitBehavior() override;
    void CatchEvent(BaseEnemyEvent_e event) override;

    void GotoPhase2();
    // The immobilised move's flags byte, read for its armed bit by the
    // navigation and the leap grab; none until that move is built.
    void WatchImmobilizedFlags(const uint8_t* flags);
    bool IsImmobilizedArmed() const;
    void SetFocusTarget(SaurianCameraFocus_e focus);
    void LinkAntidote();

    // The damage of a hit on the hero: never his last health point.
    static int32_t CapHeroDamage(int32_t damage, uint32_t heroHealth);

    const BaseArgs* GetBlock(Block_e block) const { return mapBlocks[block]; }
    ResourceHandle GetAnim(uint32_t index) const
    {
        return index < kAnimTableCount ? mahAnims[index] : kNoResourceHandle;
    }
    ResourceHandle GetAnimChannel(uint32_t index) const
    {
        return index < kAnimTableCount ? mahAnimChannels[index] : kNoResourceHandle;
    }
    uint32_t GetAnimCount() const { return muiAnimCount; }
    GameObjHandle GetPhase3Checkpoint() const { return mhPhase3Checkpoint; }
    uint32_t GetRootBone() const { return muiRootBone; }
    uint32_t GetHeadBone() const { return muiHeadBone; }
    SaurianCameraFocus_e GetFocus() const { return static_cast<SaurianCameraFocus_e>(mucFocus); }
    float GetHeadYaw() const { return mfHeadYaw; }
    float GetAttackTimer() const { return mfAttackTimer; }
    uint8_t GetZoneFlags() const { return mucZoneFlags; }
    bool IsAutoFraming() const { return mbAutoFraming != 0; }
    float GetCameraHoldTimer() const { return mfCameraHoldTimer; }
    const CameraManagerPOIDetails& GetPoi(bool checkpoint) const { return checkpoint ? mPoiCheckpoint : mPoi; }

    SaurianNavigationModule mSaurianNavigation;
    BehaviorPrioritySelector mRoot;
    AttackBehavior mAttack;
    Vantor_SaurianWalk mWalk;
    Vantor_Saurian mHold;
    SaurianLeapGrab mLeapGrab;
    SaurianWeak mWeak;
    SaurianImmobilized mImmobilized;
    SaurianEvadePhase3 mEvadePhase3;
    Vantor_StagedFall mStagedFall;
    // Set and cleared by the weak and evade moves.
    uint8_t mbHeadTracking = 0;

private:
    void InitHandles();
    // The weak and immobilised moves of phase 1.
    void InitPhase1Moves();
    // The module that answers event 20; none leaves the event unanswered.
    BaseModule* PhaseMoveModule();
    // A web shot aiming at the weak Saurian: at its root bone.
    bool AnswerWebShotAim(void* data);
    void InitPhase3Modules();
    void InitAnimTable();
    void InitPoi(uint32_t resource, CameraManagerPOIDetails& out);
    GameObjHandle FindInBlock(Block_e block, uint32_t offset, GameObjectTypes_e type) const;
    void SetPlatformsActive(bool active);
    void PlaceAtCheckpoint();

    void EnterCamera(uint32_t previous);
    void UpdateCamera(float dt);
    void ExitCamera(uint32_t next);
    void EnterPhase1(uint32_t previous);
    void UpdatePhase1(float dt);
    void EnterPhase2(uint32_t previous);
    void UpdatePhase2(float dt);
    void EnterPhase2To3(uint32_t previous);
    void UpdatePhase2To3(float dt);
    void EnterPhase3(uint32_t previous);
    void UpdatePhase3(float dt);
    void EnterHeadTracking(uint32_t previous);
    void UpdateHeadTracking(float dt);
    void PostAnimHeadTracking();

    void PlayEndPhase2();
    void PlayStartPhase3();
    void MoveAlongTransition();
    void UpdateStagedFallZone();
    void CheckStagedFallDead();
    void HitHero(const AnimEvent_MsgData& event);
    void AutoFrame(const BXVector3& focus, GameObjHandle camera);

    const BaseArgs* mapBlocks[BLOCK_COUNT] = {};
    ResourceHandle mahAnims[kAnimTableCount];
    ResourceHandle mahAnimChannels[kAnimTableCount];
    uint32_t muiAnimCount = 0;
    AnimChannelHelper mTransitionChannels;
    int32_t miSaurianChannel = -1;
    int32_t miHeroChannel = -1;
    BXVector3 mSaurianFirst;
    BXVector3 mSaurianLast;
    BXVector3 mHeroFirst;
    BXVector3 mHeroLast;
    BXVector3 mTransitionStart;
    BXVector3 mTransitionEnd;
    BXVector3 mLastHeroPos;
    uint8_t mbAutoFraming = 0;
    float mfCameraHoldTimer = 0.0f;
    float mfAttackTimer = 0.0f;
    CameraManagerPOIDetails mPoi{};
    CameraManagerPOIDetails mPoiCheckpoint{};
    uint8_t mucFocus = FOCUS_NONE;
    float mfHeadYaw = 0.0f;
    float mfWantedHeadYaw = 0.0f;
    uint32_t muiRootBone = 0;
    uint32_t muiHeadBone = 0;
    GameObjHandle mhFocusObject = kNoGameObjHandle;
    GameObjHandle mhSecondObject = kNoGameObjHandle;
    GameObjHandle mhGoal = kNoGameObjHandle;
    GameObjHandle mahProps[3] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle};
    GameObjHandle mhPhase3Checkpoint = kNoGameObjHandle;
    GameObjHandle mhStagedFallZone = kNoGameObjHandle;
    GameObjHandle mhFallDeathZone = kNoGameObjHandle;
    GameObjHandle mhTransitionCamera = kNoGameObjHandle;
    uint32_t muiTransitionCountdown = 0;
    // Set once the carry has reached the checkpoint, until phase 3 starts.
    uint8_t mbCarryEnded = 0;
    uint8_t mucZoneFlags = 0;
    // Set while the object is being built or set up: camera requests are
    // posted then.
    uint8_t mbInitialising = 0;
    const uint8_t* mpImmobilizedFlags = nullptr;
};
