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
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03Data.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Pointers are the only use this header makes of these two types, so a declaration is enough and
// its users need not include the full definitions.
struct ActionContext;
struct AnimCueEnd_MsgData;

// There are two bases, and the Destroyer03Data part may sit at a different address from the
// BaseBoss part. Convert between them with static_cast or an implicit conversion, never by
// reinterpreting a pointer. The camera module member keeps a reference to its boss, so an object
// of this class must not be copied or moved to another place.
class Destroyer03 : public BaseBoss, public Destroyer03Data {
public:
    // STATE_COUNT is one past the last state, so a new state goes before it and the count goes up
    // by one. Not every state has all three handlers below: the Dorrik, game-over and boss-death
    // states declare an Enter function alone, while the intro and phase 2 declare no Update.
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
    // Each flag is a single bit of muiFlags, so flags combine and must be tested with a mask, not
    // by equality. Listening during a mash, for example, gives 0x2 | 0x10 = 0x12. Only 0x80 is
    // left before the byte has to grow.
    static constexpr uint8_t kFlagListening = 0x2;
    static constexpr uint8_t kFlagVent = 0x4;
    static constexpr uint8_t kFlagInstancing = 0x8;
    static constexpr uint8_t kFlagMash = 0x10;
    static constexpr uint8_t kFlagDodged = 0x20;
    static constexpr uint8_t kFlagProjectiles = 0x40;
    // Walk flags.
    static constexpr uint8_t kWalkTurning = 0x1;
    // This is a separate bit from kWalkTurning, so both can be set in muiWalkFlags at once, giving
    // 0x3.
    static constexpr uint8_t kWalkStopped = 0x2;

    // Taken from the reader rather than written out again, so comparisons with names read from the
    // arguments keep working if the reader's value changes.
    static constexpr uint32_t kNoName = BossArgsReader::kNoName;
    // All bits set lies far outside the arrays here, whose largest has 15 entries, so it cannot be
    // mistaken for a real index.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    static constexpr uint32_t kMaxEnemies = 10;
    // This one limit sizes both mahRideAlong and mahExtra, so changing it resizes the two lists
    // together.
    static constexpr uint32_t kMaxOverrides = 10;
    static constexpr uint32_t kProjectileCount = 10;
    // One less than the projectile pool. With one pool slot per shot, a volley larger than
    // kProjectileCount would have to reuse a slot that it had already fired.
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
    // One up sample per step makes a full ring of 15 samples reach back 14 * 0.1 = 1.4 from the
    // newest to the oldest. Changing this step or kMaxUpSamples changes that reach.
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

    // The alive mark is separate from the handle, so an entry can still name its object after the
    // mark is cleared. Check both before using an enemy.
    struct Enemy {
        GameObjHandle mhObject = kNoGameObjHandle;
        uint8_t mbAlive = 0;
    };

    // Payload of the hero's and the manager's contextual-ghost answers.
    struct HeroGhosts_MsgData {
        // Unlike the handles in Enemy, these have no default value, so whoever builds the payload
        // must fill all kHeroGhosts entries.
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
    // The argument is ignored and the answer is true for whatever handle comes in, so a caller
    // learns nothing about that object from it.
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
    // Easily confused with PostPhysicInstancesUpdate, which is a separate method. This is the one
    // of the two that takes the time step.
    void PostPhysicUpdateInstances(float dt);

    uint8_t GetFlags() const { return muiFlags; }
    uint32_t GetIntroStage() const { return muiIntroStage; }
    uint32_t GetCombatWave() const { return muiCombatWave; }
    uint32_t GetEnemyCount() const { return muiEnemyCount; }
    // Returns a reference, not a copy, so what it shows can change when the enemy list does. Copy
    // the entry if it has to outlive a removal or a clear.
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
    // The camera module adds this point to a bone offset to get a target in the ride frame. It
    // must therefore be in the same space as the boss's authored pieces.
    const BXVector3& GetReference() const { return mReference; }
    uint32_t GetBossBone() const { return muiBossBone; }
    uint32_t GetUpSampleCount() const { return muiSampleCount; }
    const BXVector3& GetOldestUpSample() const;
    // The reference is not const, so callers configure the module directly. The fight camera has
    // to be set before the module enters its look-at state, because entering sends the
    // registration messages to that handle.
    Destroyer03CameraModule& GetCamera() { return mCamera; }
    // The camera module reads this once, on entering its look-at state. A later change of mhLookAt
    // has no effect on the camera until the state is entered again.
    GameObjHandle GetLookAtTarget() const { return mhLookAt; }
    uint8_t GetWalkFlags() const { return muiWalkFlags; }

    // The walk along the spline, shared by every third destroyer.
    static inline float smfProgress = kfWalkStartProgress;
    // Static initialisers run once per program, not once per boss. The progress and direction
    // therefore outlive a boss object, and a new one finds the last values unless they are reset.
    static inline float smfDirection = 1.0f;

private:
    void RegisterStates();
    // Builds a fresh reader around the current arguments on each call, so no reader is kept that
    // could go stale.
    BossArgsReader Args() const { return BossArgsReader(GetArgs()); }
    void FireActions(size_t offset, GameObjHandle actor = kNoGameObjHandle) const;
    void SetGhostPhase(uint32_t phase);
    void CloseTingle();
    void OpenTingle();
    void SetHalo(GameObjHandle object, bool on) const;
    void ActivateObject(GameObjHandle object, bool on) const;
    void ActivateArg(size_t offset, bool on) const;
    void SendTo(GameObjHandle target, uint32_t id, const void* data = nullptr) const;
    // The size defaults to 0, so a call that passes data must also pass the payload's size, as the
    // camera module does with sizeof in its own posts.
    void PostTo(GameObjHandle target, uint32_t id, const void* data = nullptr, uint32_t size = 0) const;
    void PostHeroPlace(const BXMatrix4& frame) const;
    void SetInBossFight(bool on) const;
    // Check found before trusting the returned number, since the stage value alone does not tell
    // whether a record was there.
    uint32_t ReadStage(bool& found) const;
    // These numbers go into a persistent record, so existing Stage_e values must keep their
    // meaning. Add new stages with new numbers instead of renumbering.
    void WriteStage(uint32_t stage) const;
    void PlayDorrikAnim();
    void PlayWalkAnims();
    void StopWalkAnims();
    void AttachDorrik(GameObjHandle parent, size_t boneArg);
    void ResetHierarchyArg(size_t offset) const;
    void ReleaseGrips() const;
    void PlaceHeroOnRide();
    // Afterwards an index taken earlier may name another enemy or none, so a loop that removes
    // entries must not rely on old indices or an old count.
    void RemoveEnemyAt(uint32_t i);
    void ClearEnemies();
    bool IsCutscene(GameObjHandle object, size_t offset) const;
    void HandleAnimEnd(const AnimCueEnd_MsgData* end);
    void ResolveRideObjects();
    void WriteRenderPositions(void* data) const;
    void RemoveKilledExtraOverrides();

    // States.
    void EnterInstancesActive(uint32_t previous);
    // Update functions get the time step, Enter functions the state being left and Exit functions
    // the state about to start. These are the same shapes that the camera module registers for its
    // own state.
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
    // Must never exceed kMaxEnemies, because maEnemies has a fixed size and cannot grow.
    uint32_t muiEnemyCount = 0;
    // The empty braces value-initialise the entries without naming kNoGameObjHandle, so
    // muiRideAlongCount, not the content of an entry, tells which ones are in use. The same holds
    // for mahExtra and muiExtraCount.
    GameObjHandle mahRideAlong[kMaxOverrides] = {};
    uint32_t muiRideAlongCount = 0;
    GameObjHandle mahExtra[kMaxOverrides] = {};
    uint32_t muiExtraCount = 0;
    GameObjHandle mahProjectiles[kProjectileCount] = {};
    // The three values are written out to match kHeroGhosts. If that constant grew, the added
    // entries would be value-initialised instead of set to kNoGameObjHandle.
    GameObjHandle mahHeroGhosts[kHeroGhosts] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle};
    GameObjHandle mhManagerGhost = kNoGameObjHandle;

    // The up-sample ring: oldest at muiSampleHead.
    BXVector3 maUpSamples[kMaxUpSamples];
    // Sample i, counted from the oldest, is at (muiSampleHead + i) % kMaxUpSamples. With a full
    // ring and the head at 12, the newest is at (12 + 14) % 15 = 11.
    uint32_t muiSampleHead = 0;
    // At zero the ring holds no oldest sample, so test this before asking for one.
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
    // Its constructor takes the boss while the boss is still being built. That works because it
    // just stores the reference and registers its state functions, without calling into the boss.
    Destroyer03CameraModule mCamera;

    float mfSpawnTimer = 0.0f;
    float mfSpawnInterval = 0.0f;
    float mfShootTimer = 0.0f;
    float mfShootRamp = 0.0f;
    float mfMashTimer = 0.0f;
    uint32_t muiSpawned = 0;
    uint32_t muiAllowed = 0;
    uint32_t muiProjectile = 0;
    // The camera module subtracts this bone's position when it aims at a bone. The default 0 is
    // passed on like any other index, so set the real bone before turning bone aiming on.
    uint32_t muiBossBone = 0;
    uint32_t muiSavedCameraBone = 0;
    uint8_t muiWalkFlags = 0;
    uint32_t muiCombatWave = 0;
    uint32_t muiIntroStage = INTRO_NONE;
    uint32_t muiTingle = 0;
};

BaseObject* GLInstanciateDestroyer03(const BaseArgs* args, uint32_t* first, uint32_t* second);
