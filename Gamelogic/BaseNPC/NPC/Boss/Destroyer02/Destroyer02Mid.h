// The second destroyer boss: a huge robot with five tentacles, three
// detachable cores and a ring of lights, fought in an arena with a helipad.
// Phase 1 lurks below the arena and surfaces to attack, phase 2 is a
// scripted interlude, phase 3 stands in place with sentinels, tentacles and
// cores. Most of the pacing comes from the level: the boss plays animation
// sets and fires action lists named in its arguments, and triggers and
// animation events report back through notify actions.
//
// Layers: 0 phase, 1 sub-state, 2 dodge warning, 3 sentinel spawning,
// 4 lights, 5 only emptied, 6 ghosts module, 7 camera module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GEEngineStates.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseNPC/AI/Knowledge/Destroyer02MidKnowledgeBank.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BaseBoss.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Boss_GhostsMgrModule.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02MidCameraModule.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02MidData.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02MidNotifyActions.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02Tentacle.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct ActionContext;
struct AnimCueEnd_MsgData;

namespace ParamDescBlocks {

// One animation set: the body, the five tentacles and the three cores; a
// name of -1 leaves that part alone.
struct Destroyer02AnimSetArgs : BaseArgs {
    // These offsets are aliases of the Destroyer02MidData constants, so the layout of a set is
    // fixed in that one place. A change there moves the reads made through this struct with it.
    static constexpr size_t kBody = Destroyer02MidData::kAnimSetBody;
    static constexpr size_t kFirstTentacle = Destroyer02MidData::kAnimSetFirstTentacle;
    static constexpr size_t kFirstCore = Destroyer02MidData::kAnimSetFirstCore;
};

// An object and the animation it plays.
struct ObjAnimPairArgs : BaseArgs {
    static constexpr size_t kObject = Destroyer02MidData::kPairObject;
    static constexpr size_t kAnimation = Destroyer02MidData::kPairAnimation;
    static constexpr size_t kCue = Destroyer02MidData::kPairCue;
};

} // namespace ParamDescBlocks

// The fight's parts live in fixed arrays with a count beside them, and the kMax constants are the
// capacities. Other game objects are referred to by handle, with kNoGameObjHandle for none. The
// phase and its sub-state are separate state layers, so code that changes one has to think about
// what the other is still doing.
class Destroyer02Mid : public BaseBoss, public Destroyer02MidData {
public:
    // The ids have a gap: 4 to 6 carry no name here. STATE_COUNT is therefore one past the highest
    // id, 31, and not the number of named states, which is 28. A table indexed by state must allow
    // for the unused slots.
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_PHASE1 = 1,
        STATE_PHASE2 = 2,
        STATE_PHASE3 = 3,
        STATE_P1_IDLE = 7,
        STATE_P1_SCREAM = 8,
        STATE_P1_MOVING = 9,
        STATE_P1_COME_OUT_WARNING = 10,
        STATE_P1_COME_OUT_UNDER_VN = 11,
        STATE_P1_OUT_IDLE = 12,
        STATE_P1_IN_COBRA = 13,
        STATE_P1_OUT_COBRA = 14,
        STATE_P1_PULL_BACK_IN = 15,
        STATE_P1_PLAY_ANIM = 16,
        STATE_P1_HURT = 17,
        STATE_P1_LASER = 18,
        STATE_P1_FINALE = 19,
        // The P3 prefix does not mean the sub-state layer. By the layer list, sentinel spawning
        // and the dodge warning have layers of their own, which lets them run beside whatever
        // phase 3 is doing on LAYER_SUB.
        STATE_P3_SPAWN_SENTINELS = 20,
        STATE_P3_SENTINELS = 21,
        STATE_P3_STUNNED = 22,
        STATE_P3_MASH = 23,
        STATE_P3_DODGE_WARNING = 24,
        STATE_P3_SAVE_SCIENTIST = 25,
        STATE_P3_LAUNCHER = 26,
        STATE_P3_FINALE = 27,
        // These two belong to LAYER_LIGHTS, so a fade can run without replacing the phase or its
        // sub-state.
        STATE_LIGHTS_FADE_OUT = 28,
        STATE_LIGHTS_FADE_IN = 29,
        STATE_BOSS_DEATH = 30,
        STATE_COUNT = 31,
    };

    enum Layer_e : uint32_t {
        LAYER_PHASE = 0,
        LAYER_SUB = 1,
        LAYER_DODGE = 2,
        LAYER_SENTINELS = 3,
        LAYER_LIGHTS = 4,
        LAYER_SPARE = 5,
        LAYER_GHOSTS = 6,
        LAYER_CAMERA = 7,
        LAYER_COUNT = 8,
    };

    // Ghost phases of the ghosts module.
    enum GhostPhase_e : uint32_t {
        GHOSTS_IDLE = 0,
        GHOSTS_LASER = 1,
        GHOSTS_VULNERABLE = 2,
        // The value 3 is skipped, so the ghost phases are not a dense range and must not be
        // stepped through by adding one.
        GHOSTS_SAVE_SCIENTIST = 4,
        GHOSTS_PHASE3 = 5,
        GHOSTS_LAST_LAUNCHER = 6,
    };

    // Flags word.
    static constexpr uint32_t kFlagGhostsValid = 0x4;
    // Each flag is a single bit of muiFlags, so they combine and are tested with a mask: a word of
    // 0x30 has both kFlagMash and kFlagMashWon set. The bits 0x1, 0x2, 0x8, 0x8000, 0x20000 and
    // 0x40000 have no name in this list.
    static constexpr uint32_t kFlagMash = 0x10;
    static constexpr uint32_t kFlagMashWon = 0x20;
    static constexpr uint32_t kFlagDodged = 0x40;
    static constexpr uint32_t kFlagGrabEscaped = 0x80;
    static constexpr uint32_t kFlagFinale = 0x100;
    static constexpr uint32_t kFlagCounterAttack = 0x200;
    static constexpr uint32_t kFlagArmed = 0x400;
    static constexpr uint32_t kFlagTentacleHit = 0x800;
    static constexpr uint32_t kFlagMashLoop = 0x1000;
    static constexpr uint32_t kFlagTentacleAttack = 0x2000;
    static constexpr uint32_t kFlagActivationCleared = 0x4000;
    // From this bit up the flags need the full 32-bit word. Passing muiFlags through a uint16_t,
    // the width GetBankFlags returns, would drop them silently.
    static constexpr uint32_t kFlagDodgeHeld = 0x10000;
    static constexpr uint32_t kFlagSurfacedUnderHero = 0x80000;
    static constexpr uint32_t kFlagCobraLocked = 0x100000;
    static constexpr uint32_t kFlagInvulnerable = 0x200000;

    using Bank = Destroyer02MidKnowledgeBank;

    // Progress stages kept across checkpoints.
    static constexpr uint32_t kStagePhase2 = 2;
    // The stage numbers outlive the boss object, because they are written out and loaded again.
    // Renumbering one would change the meaning of a stage that was already saved.
    static constexpr uint32_t kStagePhase3 = 3;
    static constexpr uint32_t kStageAllCores = 4;

    // These capacities size the member arrays further down, so raising one makes the boss object
    // larger. A loop should run to the matching count and not to the capacity, since the slots
    // beyond the count hold nothing but defaults.
    static constexpr uint32_t kMaxBodyParts = 30;
    static constexpr uint32_t kMaxCores = 3;
    static constexpr uint32_t kMaxSentinels = 4;
    static constexpr uint32_t kMaxTentacles = 5;
    static constexpr uint32_t kMaxLights = 5;
    static constexpr uint32_t kMaxWeakSpots = 16;
    static constexpr uint32_t kMaxCobraAnchors = 16;
    static constexpr uint32_t kMaxDeactivationList = 16;
    // All bits set, the same value as kNoName and as -1 in the arguments. Being unsigned it is
    // larger than any array count here, so a plain i < count test turns it away as well.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // The tentacle whose halo the dodge warning lights.
    static constexpr uint32_t kWarningTentacle = 2;

    static constexpr uint32_t kGroupMask = 0xA020;
    static constexpr uint32_t kGroupId = 15;
    static constexpr uint32_t kKindAnswer = 5;
    static constexpr uint32_t kRewardAnswer = 31;
    static constexpr uint32_t kContactKindExplosion = 999;
    static constexpr uint32_t kGroupIdExplodes = 39;
    static constexpr uint32_t kHeroStruggleBone = 0x5284488D;
    static constexpr uint32_t kResetObjectName = 0x0286E3DC;

    // Timings and distances.
    static constexpr float kfStartFightDelay = 1.0f;
    static constexpr float kfIntroExitHeight = -100.0f;
    static constexpr float kfPullBackIdle = 2.0f;
    static constexpr float kfFinaleIdle = 3.0f;
    static constexpr float kfSurfacedIdle = 2.0f;
    static constexpr float kfWarningDuration = 1.5f;
    static constexpr float kfWarningGiveUpBase = 30.0f;
    static constexpr float kfWarningGiveUpSpeed = 80.0f;
    // A squared distance: 900 stands for 30 units. Compare it with a squared length, without
    // taking the root.
    static constexpr float kfWarningMarkerMaxSq = 900.0f;
    static constexpr float kfWarningGroundHeight = 5.0f;
    static constexpr float kfMashCounterStep = 0.05f;
    static constexpr float kfCobraRunLength = 120.0f;
    // Radians: this is 100 degrees, and the cobra rate on the next line is 120 degrees.
    // FocusCamToPoint takes such a rate as its second argument.
    static constexpr float kfFocusRateNear = 1.7453293f;
    static constexpr float kfFocusRateCobra = 2.0943952f;
    static constexpr uint32_t kDodgeInput = 80;
    // The input number above is decimal 80, while this mask is hexadecimal 0x80, which is 128.
    // They are different values and cannot stand in for each other.
    static constexpr uint32_t kDodgeInputMask = 0x80;
    // Phase 3.
    static constexpr float kfStunRefusal = 2.0f;
    static constexpr float kfLastStun = 6.0f;
    static constexpr float kfSentinelLowest = 300.0f;
    static constexpr float kfSentinelSpread = 15.0f;
    static constexpr float kfSentinelSpeed = 5.0f;
    static constexpr float kfSentinelFlyClock = 2.0f;
    static constexpr float kfSentinelMass = 75.0f;
    static constexpr float kfTentacleAttackTime = 12.0f;
    static constexpr float kfTentacleAttackTimeNear = 6.0f;
    static constexpr float kfLauncherPull = 20.0f;
    static constexpr float kfCorePullDuration = 0.5f;
    static constexpr float kfSaveScientistTime = 10.0f;
    static constexpr float kfHelipadDeadBand = 10.0f;
    static constexpr float kfLightsDim = 0.8f;
    // Radians: 11.25 degrees here and 22.5 degrees on the next line. The camera module's
    // ForceLookAtObj stores an angle only when it is switched on, so an angle passed with an off
    // request changes nothing.
    static constexpr float kfForceLookAtOff = 0.19634955f;
    static constexpr float kfForceLookAtOn = 0.3926991f;
    static constexpr float kfEscapeBlend = 0.5f;
    static constexpr float kfSlowBlend = 1.0f;
    // Launcher animations: the most plays by cores remaining (0, 1, 2).
    static constexpr uint32_t kLauncherPlaysNoCore = 3;
    static constexpr uint32_t kLauncherPlaysOneCore = 2;
    static constexpr uint32_t kLauncherPlaysTwoCores = 1;
    // The tentacle whose animation ends mark the dodged and counter sets.
    static constexpr uint32_t kCueTentacle = 2;
    // The same index as kWarningTentacle and kCueTentacle, so one tentacle fills all three roles.
    // Changing one of the constants moves that role alone.
    static constexpr uint32_t kStrikeTentacleA = 2;
    static constexpr uint32_t kStrikeTentacleB = 3;
    enum HelipadLocation_e : uint32_t { HELIPAD_LEFT = 0, HELIPAD_RIGHT = 1, HELIPAD_CENTRE = 2 };
    // Camera assist.
    static constexpr float kfAssistIdleTime = 1.0f;
    static constexpr float kfAssistRange = 350.0f;
    // The camera module looks this name up in its own scope, not in this class. Changing the value
    // here leaves the module's stick test as it is.
    static constexpr float kfStickDeadZone = 0.05f;

    // Animation play parameters.
    static constexpr uint32_t kPlayLooped = 1;
    static constexpr uint32_t kPlayOnce = 8;
    // 24 is 16 plus 8, so this value includes the bit of kPlayOnce.
    static constexpr uint32_t kPlayDefault = 24;
    static constexpr uint8_t kTransitionNone = 0;
    static constexpr uint8_t kTransitionBlend = 2;
    static constexpr float kfBlendDefault = 0.2f;
    static constexpr uint32_t kPlayLastWord = 3;

    // Relaxation of the cobra chain.
    static constexpr uint32_t kRelaxPasses = 10;
    static constexpr float kfHeadSpeedMax = 500.0f;
    static constexpr float kfNodeSpeedMax = 50.0f;
    static constexpr float kfHeadFollow = 0.25f;
    static constexpr float kfVelocityDamping = 0.9f;
    static constexpr float kfBendOvershoot = 0.5f;
    static constexpr float kfBendStiffness = 0.2f;
    static constexpr float kfDistanceShare = 0.5f;

    // A spot moves from INTACT through HIT to DESTROYED, and the object shown and the material
    // swaps follow that state. Spots are stored by value in maWeakSpots and are referred to
    // elsewhere by index, with muiSelectedWeakSpot naming the one being worked on.
    struct WeakSpot {
        static constexpr uint32_t kObjectCount = 4;
        // Inside this struct State_e means this enum and hides the boss's own State_e. The two
        // sets of values overlap, so 1 is HIT here but STATE_PHASE1 for the boss.
        enum State_e : uint8_t { INTACT = 0, HIT = 1, DESTROYED = 2 };
        // 0 to 2 shown while intact, 3 shown once hit.
        GameObjHandle mahObjects[kObjectCount] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
                                                  kNoGameObjHandle};
        // An index into maBodyParts. It starts at kNoIndex, so it has to be checked before it is
        // used to fetch a body part.
        uint32_t muiBodyPart = kNoIndex;
        // Two material swaps {from, to}, applied when destroyed.
        uint32_t mauiSwaps[2][2] = {{0, 0}, {0, 0}};
        uint8_t muiState = INTACT;
    };

    // A slot is empty when mhObject is kNoGameObjHandle. Bone 0 says nothing, as it is just the
    // default. The camera module relies on this and skips slots without an object when it measures
    // the distance to the boss.
    struct BodyPart {
        uint32_t muiBone = 0;
        GameObjHandle mhObject = kNoGameObjHandle;
    };

    // The socket is held in two ways, as a pose and as a parent object with a bone. mbTaken is a
    // mark on the core itself, whereas muiCarriedCore is one index for the whole boss: several
    // cores can be marked as taken while at most one is being carried.
    struct Core {
        BXMatrix3 mSocketFrame;
        BXVector3 mSocketPosition;
        GameObjHandle mhObject = kNoGameObjHandle;
        GameObjHandle mhSocketParent = kNoGameObjHandle;
        uint32_t muiSocketBone = 0;
        GameObjHandle mhDelivered = kNoGameObjHandle;
        uint8_t mbTaken = 0;
    };

    struct Sentinel {
        // The values start at 1, so zero-filled memory is not a valid state. A default slot is
        // FINISHED, which is neither spawning nor flying, so a fresh slot does not look like a
        // sentinel still on its way.
        enum State_e : uint8_t { FINISHED = 1, SPAWNING = 2, FLYING = 3, LAUNCHED = 4 };
        BXVector3 mPullPosition;
        GameObjHandle mhObject = kNoGameObjHandle;
        float mfClock = 0.0f;
        uint8_t muiState = FINISHED;
    };

    // The base intensity is given by AddLight and kept beside the handle. A fade can then be
    // worked out from this fixed level and not from the light's current one, which would compound
    // from step to step.
    struct Light {
        uint32_t muiHandle = 0;
        float mfBaseIntensity = 0.0f;
    };

    // Payload of message 108.
    struct ContactReport_MsgData {
        GameObjHandle mhObject;
        uint32_t muiKind;
        BXVector3 mContact;
    };
    // The hero's struggle cue: the index asked, the cue written back.
    struct MashCue_MsgData {
        uint32_t muiIndex;
        uint32_t muiCue;
    };
    // The camera's mash framing: a frame and an offset.
    struct MashFocus_MsgData {
        BXMatrix3 mFrame;
        BXVector3 mOffset;
    };
    // The payload structs here travel as plain memory behind an untyped pointer. Sender and
    // receiver must agree on field order and size, and the compiler will not notice if one side
    // changes.
    struct Reward_MsgData {
        GameObjHandle mhBoss;
        uint32_t muiReward;
    };
    // A sentinel's spawn animation, played once.
    struct SentinelAnim_MsgData {
        ResourceHandle muiAnimation;
        uint8_t mbOnce;
    };

    explicit Destroyer02Mid(const BaseArgs* args);
    ~Destroyer02Mid() override;

    void Init() override;
    void PostInit() override;
    // The id alone decides what data points to, for example a ContactReport_MsgData for message
    // 108. Check the id before casting.
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    bool IsFunctional(GameObjHandle part) override;

    // Level-side operations.
    void Activate();
    void Deactivate();
    void StartFight();
    void HandleNotifyAction(GameObjHandle actor, uint32_t value);
    void HandleCoreHit(uint32_t weakSpot);
    // The two phase handlers take the typed payload, while the private HandleAnimEnd receives the
    // raw pointer from the message side. Keeping one handler for each phase means that an
    // animation end is judged against the sets of that phase.
    void HandleAnimEndPhase1(const AnimCueEnd_MsgData& end);
    void HandleAnimEndPhase3(const AnimCueEnd_MsgData& end);
    void SpawnSentinel();
    void MagneticAttack();
    // Being const, this does not update muiHelipadLocation. GetHelipadLocation returns that stored
    // value, so the two can disagree once the hero has moved. The result is one of the
    // HelipadLocation_e values.
    uint32_t GetHeroHelipadLocation() const;

    // Shared operations.
    void SetGhostPhase(uint32_t phase, bool everyFrame = false);
    // The set is a byte offset into the arguments, like the other size_t parameters of this class,
    // and not an index. Parts whose name in the set is -1 are left alone, so a single call may
    // move the body and leave the tentacles and cores in what they were playing. Flags and
    // transition take the kPlay and kTransition constants.
    void PlayAnimSet(size_t set, uint32_t flags, uint8_t transition, float blend);
    void Invulnerable(bool on);
    void EnableTingle(bool on);
    void ShowBody(bool show);
    // The nearest cobra anchor among those whose flat offset from the
    // player's camera, unnormalised, has a facing component of at least
    // cos 45 degrees; else the nearest; -1 without anchors.
    uint32_t FindBestSpline() const;

    // Tentacle chains and camera assists.
    void UpdateCobraPose(float dt);
    void UpdateCobraCam(float dt);
    void FocusCamToPoint(const BXVector3& point, float rate);
    // The index tells which mash framing to use. This call and DeactivateMashingFocusCam are a
    // pair: whatever starts the framing has to make sure that every way out of the mash ends it.
    void ActivateMashingFocusCam(uint32_t index);
    void DeactivateMashingFocusCam();

    // Where the weak spots, body parts, cobra anchors, lights and the chain
    // the cobra pose drives come from is the level's business; these fill
    // them. Each refuses what does not fit.
    bool AddWeakSpot(const WeakSpot& spot);
    // This fills a chosen slot and does not append, so slots can be set in any order and gaps can
    // remain. The order still matters: the camera module leaves the last kTrailingBodyParts slots
    // out of its search for the closest point.
    bool SetBodyPart(uint32_t index, uint32_t bone, GameObjHandle object);
    bool AddCobraAnchor(const BXVector3& anchor);
    bool AddToDeactivationList(GameObjHandle object);
    bool AddLight(uint32_t handle, float baseIntensity);
    // The nodes are kept through a bare pointer with a count beside it. The array must stay in
    // place for as long as the cobra pose uses it, and the count must match it.
    void SetCobraChain(Destroyer02ChainNode* nodes, uint32_t count);
    void SetCobraFrames(const BXMatrix4& first, const BXMatrix4& second, const BXMatrix4& reference);
    // The helper is assigned by value, so the caller's own one does not have to live on after the
    // call.
    void SetWarningFollow(const PositionHelper& follow) { mWarningFollow = follow; }
    uint32_t GetBodyPartCount() const { return muiBodyPartCount; }
    const BodyPart& GetBodyPart(uint32_t i) const;
    // The camera module reads the fight's flags through this reference. It sees the live bank and
    // not a snapshot, and cannot write to it.
    const Destroyer02MidKnowledgeBank& GetBank() const { return mBank; }
    Destroyer02MidCameraModule& GetCamera() { return mCamera; }
    uint32_t GetMagneticAttacks() const { return muiMagneticAttacks; }
    uint32_t GetHelipadLocation() const { return muiHelipadLocation; }
    float GetPhase3Clock() const { return mfPhase3Clock; }
    float GetCounterDelay() const { return mfCounterDelay; }
    uint32_t GetLightCount() const { return muiLightCount; }

    // This word and the bank's flags are separate, each with its own constants. The same bit means
    // different things in the two, so test GetBankFlags against the constants of
    // Destroyer02MidKnowledgeBank.
    uint32_t GetBossFlags() const { return muiFlags; }
    uint16_t GetBankFlags() const { return mBank.muiFlags; }
    uint32_t GetProgressStage() const { return mBank.muiProgressStage; }
    uint32_t GetLaserHits() const { return mBank.muiLaserHits; }
    uint32_t GetLaserHitLimit() const { return mBank.muiLaserHitLimit; }
    uint32_t GetCoresRemaining() const { return mBank.muiCoresRemaining; }
    // kNoIndex while no weak spot is selected. The same holds for the carried core, the cobra
    // target and the cobra spline, so check before using any of these as an array index.
    uint32_t GetSelectedWeakSpot() const { return muiSelectedWeakSpot; }
    uint32_t GetCarriedCore() const { return muiCarriedCore; }
    uint32_t GetNextAfterIdle() const { return muiNextAfterIdle; }
    float GetIdleDuration() const { return mfIdleDuration; }
    float GetSubTimer() const { return mfSubTimer; }
    float GetPhaseTimer() const { return mfPhaseTimer; }
    float GetMashCounterClock() const { return mfMashCounterClock; }
    float GetCameraIdleTime() const { return mfCameraIdleTime; }
    uint32_t GetCobraTarget() const { return muiCobraTarget; }
    uint32_t GetCobraSpline() const { return muiCobraSpline; }
    float GetCobraSpeedFactor() const { return mfCobraSpeedFactor; }
    uint32_t GetTingle() const { return muiTingle; }
    uint32_t GetWeakSpotCount() const { return muiWeakSpotCount; }
    const WeakSpot& GetWeakSpot(uint32_t i) const;
    uint32_t GetCoreCount() const { return muiCoreCount; }
    const Core& GetCore(uint32_t i) const;
    uint32_t GetSentinelCount() const { return muiSentinelCount; }
    const Sentinel& GetSentinel(uint32_t i) const;
    uint32_t GetTentacleCount() const { return muiTentacleCount; }
    const Destroyer02Tentacle& GetTentacle(uint32_t i) const;
    const BXVector3& GetWarningStart() const { return mWarningStart; }
    Boss_GhostsMgrModule& GetGhosts() { return mGhosts; }

private:
    void RegisterStates();
    void LoadTentacles();
    void LoadCores();
    void LoadPlacement();
    // Static, so the frame depends on the object passed in and not on the state of the boss. It
    // can be called before the members are filled.
    static BXMatrix4 BossFrame(GameObjHandle object);
    void LoadPersistentStage();
    // The stage is one of the kStage values. It is what LoadPersistentStage finds again after a
    // checkpoint, so it should be written when a stage is really reached and not in advance.
    void WritePersistentStage(uint32_t stage);

    // Argument reading: every field and record is checked against the
    // record's end.
    uint32_t ArgU32(size_t offset, uint32_t fallback) const;
    // Unlike ArgU32 this takes no fallback, so the caller cannot choose what a refused read gives.
    float ArgF32(size_t offset) const;
    GameObjHandle ArgObject(size_t offset, GameObjectTypes_e type) const;
    uint32_t ArgBone(size_t offset, GameObjHandle object) const;
    ResourceHandle ArgAnimation(size_t offset) const;
    // The record a u16 self-relative reference points at; null when it
    // leaves the argument record.
    const BaseArgs* ArgRecord(size_t offset, size_t minSize) const;
    // Goes together with ArgArrayWord: this gives the loop its limit, and that one fetches entry i
    // of the array at the same offset.
    uint32_t ArgArrayCount(size_t offset) const;
    uint32_t ArgArrayWord(size_t offset, uint32_t i) const;
    void FireActions(size_t offset, GameObjHandle actor = kNoGameObjHandle) const;

    // Touches LAYER_SUB alone, just as SetPhase touches LAYER_PHASE alone. A change of phase made
    // through SetPhase does not end the running sub-state by itself, so that has to be set or
    // emptied as a separate step.
    void SetSubState(uint32_t state) { SetNextState(state, LAYER_SUB); }
    void SetPhase(uint32_t state) { SetNextState(state, LAYER_PHASE); }
    uint32_t SubState() const { return GetCurrentState(LAYER_SUB); }
    uint32_t Phase() const { return GetCurrentState(LAYER_PHASE); }
    // Idle is the pause between two actions. What follows and how long to wait are passed on
    // through muiNextAfterIdle and mfIdleDuration, since an enter handler is given nothing but the
    // previous state. IdleThen(STATE_P1_MOVING, 2.0f), for instance, asks for a pause of 2 before
    // moving.
    void IdleThen(uint32_t next, float duration);
    void PlayBodyAnim(size_t offset, uint32_t flags, uint8_t transition, float blend);
    void PlayOnTree(AnimTreeHelper& tree, uint32_t layer, uint32_t name, uint32_t flags, uint8_t transition,
                    float blend);
    void ResetHierarchy(GameObjHandle object) const;
    void SetHalo(GameObjHandle object, bool on) const;
    void ActivateObject(GameObjHandle object, bool on) const;
    void SetMagneticObjects(bool on) const;
    void ClearSentinels();
    // The result points into maSentinels and may be null. Do not keep it across RemoveSentinelAt
    // or ClearSentinels, as the slot may then stand for something else.
    Sentinel* FindSentinel(GameObjHandle object);
    // Returns a pointer because muiSelectedWeakSpot can be kNoIndex, in which case there is no
    // spot to refer to. Callers have to allow for null.
    WeakSpot* SelectedWeakSpot();
    bool AnyWeakSpotHit() const;
    BXVector3 ReferenceBonePos() const;
    BXVector3 BonePos(GameObjHandle object, uint32_t bone) const;
    void FocusOnReferenceBone();
    void SetInBossFight(bool on) const;
    void PostToHero(uint32_t id, const void* data, uint32_t size) const;
    void HandleContact(const ContactReport_MsgData* report);
    void HandleAnimEnd(void* data);
    void SetCoreHalos(bool on);
    void DestroySelectedWeakSpot();
    void ScoreLaserHit();
    void SetMaterialSwaps(const WeakSpot& spot, bool destroyed) const;
    void CobraBones();
    void SetReferenceBoneFrame();
    bool PlayerSteers(GameObjHandle camera) const;
    bool KeepCobraLock(const BXVector3& cameraPos, const BXVector3& facing);

    // States.
    void EnterIntro(uint32_t previous);
    void ExitIntro(uint32_t next);
    void UpdatePhase1(float dt);
    void PostUpdatePhase1(float dt);
    void EnterPhase2(uint32_t previous);
    void ExitPhase2(uint32_t next);
    void EnterBossDeath(uint32_t previous);
    void EnterP1Idle(uint32_t previous);
    void UpdateP1Idle(float dt);
    void EnterP1Scream(uint32_t previous);
    void UpdateP1Scream(float dt);
    void ExitP1Scream(uint32_t next);
    void UpdateP1Moving(float dt);
    void ExitP1Moving(uint32_t next);
    void EnterP1ComeOutWarning(uint32_t previous);
    void UpdateP1ComeOutWarning(float dt);
    void ExitP1ComeOutWarning(uint32_t next);
    void UpdateP1ComeOutUnderVN(float dt);
    void EnterP1OutIdle(uint32_t previous);
    void ExitP1OutIdle(uint32_t next);
    void EnterP1InCobra(uint32_t previous);
    void EnterP1OutCobra(uint32_t previous);
    void ExitP1OutCobra(uint32_t next);
    void EnterP1PullBackIn(uint32_t previous);
    void UpdateP1PullBackIn(float dt);
    void EnterP1Hurt(uint32_t previous);
    void UpdateP1Hurt(float dt);
    void EnterP1Laser(uint32_t previous);
    void ExitP1Laser(uint32_t next);
    void EnterP1Finale(uint32_t previous);
    void ExitP1Finale(uint32_t next);

    // Phase 3.
    void RegisterPhase3States();
    void EnterPhase3(uint32_t previous);
    void UpdatePhase3(float dt);
    void ExitPhase3(uint32_t next);
    void EnterP3SpawnSentinels(uint32_t previous);
    void UpdateP3SpawnSentinels(float dt);
    // Handles one sentinel, so the clock and pull position it works with are those of the sentinel
    // passed in. Sentinels spawned at different moments keep their own progress.
    void MoveSpawningSentinel(Sentinel& sentinel, float dt);
    void EnterP3Sentinels(uint32_t previous);
    void UpdateP3Sentinels(float dt);
    void PostUpdateP3Sentinels(float dt);
    void ExitP3Sentinels(uint32_t next);
    void EnterP3Stunned(uint32_t previous);
    void UpdateP3Stunned(float dt);
    void ExitP3Stunned(uint32_t next);
    void EnterP3Mash(uint32_t previous);
    void UpdateP3Mash(float dt);
    void ExitP3Mash(uint32_t next);
    void EnterP3DodgeWarning(uint32_t previous);
    void UpdateP3DodgeWarning(float dt);
    void ExitP3DodgeWarning(uint32_t next);
    void EnterP3SaveScientist(uint32_t previous);
    void UpdateP3SaveScientist(float dt);
    void ExitP3SaveScientist(uint32_t next);
    void EnterP3Launcher(uint32_t previous);
    void UpdateP3Launcher(float dt);
    void PostUpdateP3Launcher(float dt);
    void ExitP3Launcher(uint32_t next);
    void EnterP3Finale(uint32_t previous);
    // One enter handler serves both fade states. The direction comes from the two separate
    // updates, which share FadeLights for the actual step.
    void EnterLightsFade(uint32_t previous);
    void UpdateLightsFadeOut(float dt);
    void UpdateLightsFadeIn(float dt);
    void FadeLights(float dt, float from, float span);

    bool SentinelStun(GameObjHandle sentinel);
    void TentacleStrike(uint32_t tentacle, size_t centre, size_t actions);
    void HelipadImpact();
    void PullCore();
    void CorePullStep();
    void DeliverCore();
    void PlaceSentinels();
    void StartSweep();
    void EndSweep();
    bool AnySentinelSpawningOrFlying() const;
    void RestartSpawningWhenIdle();
    void RemoveSentinelAt(uint32_t i);
    void PlayObjAnimPairs(size_t list, uint32_t flags, uint8_t transition, float blend) const;
    void PostHitToHero(size_t damage, const BXVector3& origin, const BXVector3& direction) const;
    void PostSelfByte(uint32_t id, uint8_t value, EngineStates_e phase) const;
    // One set starts animations on several parts, so several ends can arrive for it. The tentacle
    // argument selects which part's end counts, which keeps a single set from being taken as
    // finished more than once.
    bool IsSetEnd(size_t set, const AnimCueEnd_MsgData& end, bool tentacle) const;
    uint32_t SetAnimation(size_t set, size_t field) const;
    BXMatrix4 ObjectFrame(GameObjHandle object) const;

    uint32_t muiFlags = 0;
    // Fight counters kept for the fight's camera and across checkpoints.
    Destroyer02MidKnowledgeBank mBank;

    Boss_GhostsMgrModule mGhosts;
    // The module keeps a reference to this boss, so the object must stay where it was built: a
    // copy's module would still refer to the first one. Members are built in declaration order,
    // which puts mBank ahead of the module that reads it.
    Destroyer02MidCameraModule mCamera;

    BodyPart maBodyParts[kMaxBodyParts];
    uint32_t muiBodyPartCount = 0;
    Core maCores[kMaxCores];
    uint32_t muiCoreCount = 0;
    Sentinel maSentinels[kMaxSentinels];
    uint32_t muiSentinelCount = 0;
    GameObjHandle mahTentacles[kMaxTentacles] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
                                                 kNoGameObjHandle};
    uint32_t muiTentacleCount = 0;
    Light maLights[kMaxLights];
    uint32_t muiLightCount = 0;
    WeakSpot maWeakSpots[kMaxWeakSpots];
    uint32_t muiWeakSpotCount = 0;
    // FindBestSpline returns an index into this array, valid below muiCobraAnchorCount, or -1 when
    // there are none.
    BXVector3 maCobraAnchors[kMaxCobraAnchors];
    uint32_t muiCobraAnchorCount = 0;
    GameObjHandle mahDeactivationList[kMaxDeactivationList] = {};
    uint32_t muiDeactivationCount = 0;

    BXMatrix4 mCobraFirst;
    BXMatrix4 mCobraSecond;
    BXMatrix4 mReferenceFrame;
    BXMatrix3 mLaserFrame;
    BXVector3 mLaserPosition;
    BXVector3 mWarningStart;
    PositionHelper mWarningFollow;
    AnimTreeHelper mBodyTree;
    AnimTreeHelper mMashTree;

    // The phase and sub-state timers are separate because the two layers run at the same time.
    // Resetting mfSubTimer on a new sub-state must not disturb the phase's own timing.
    float mfPhaseTimer = 0.0f;
    float mfSubTimer = 0.0f;
    float mfLaserTimer = 0.0f;
    float mfMashCounterClock = 0.0f;
    float mfCameraIdleTime = 0.0f;
    float mfIdleDuration = 0.0f;
    float mfCobraSpeedFactor = 0.0f;
    // Phase 3.
    float mfPhase3Clock = 0.0f;
    float mfP3Timer = 0.0f;
    float mfCycleTimer = 0.0f;
    float mfTentacleTimer = 0.0f;
    float mfCounterDelay = 0.0f;
    float mfDodgeClock = 0.0f;
    float mfPullSpeed = 0.0f;
    float mfFadeClock = 0.0f;
    float mfFadeDuration = 0.0f;
    float mfCorePullDuration = 0.0f;
    float mfCorePullElapsed = 0.0f;
    uint32_t muiMagneticAttacks = 0;
    uint32_t muiHelipadLocation = HELIPAD_CENTRE;
    BXMatrix3 mPlacementFrame;
    BXVector3 mPlacementPosition;
    BXMatrix4 mSpawnA;
    BXMatrix4 mSpawnB;
    BXMatrix3 mCoreStartFrame;
    BXVector3 mCoreStartPosition;
    BXMatrix4 mHeroCarryFrame;
    PositionHelper mPlayPosition;
    GameObjHandle mhSentinelTemplate = kNoGameObjHandle;
    GameObjHandle mhHelipad = kNoGameObjHandle;
    GameObjHandle mhPhase3Object = kNoGameObjHandle;

    GameObjHandle mhSelf = kNoGameObjHandle;
    GameObjHandle mhAttachment = kNoGameObjHandle;
    GameObjHandle mhWarningMarker = kNoGameObjHandle;
    GameObjHandle mhLauncher = kNoGameObjHandle;
    GameObjHandle mhSpline = kNoGameObjHandle;
    GameObjHandle mhCutscene = kNoGameObjHandle;
    GameObjHandle mhCobraFocus = kNoGameObjHandle;

    uint32_t muiReferenceBone = 0;
    uint32_t muiLaserBone = 0;
    uint32_t muiThirdBone = 0;
    uint32_t muiCameraLookAtBone = 0;
    uint32_t muiLauncherBone = 0;
    uint32_t muiTentacleBone = 0;

    uint32_t muiCarriedCore = kNoIndex;
    uint32_t muiSelectedWeakSpot = kNoIndex;
    uint32_t muiCobraSpline = kNoIndex;
    // Starts at a real state, unlike the index fields around it. An idle entered before anyone has
    // chosen a follow-up still has somewhere to go.
    uint32_t muiNextAfterIdle = STATE_P1_MOVING;
    uint32_t muiCobraTarget = kNoIndex;
    uint32_t muiBodyLayer = 0;
    uint32_t muiMashCueLayer = 0;
    uint32_t muiTingle = 0;

    // Not an array of this class, unlike the members around it. It is null until a chain is set,
    // and muiCobraNodeCount is then 0.
    Destroyer02ChainNode* mpCobraNodes = nullptr;
    uint32_t muiCobraNodeCount = 0;
    // The chains and the trees below run parallel to mahTentacles, as maCoreTrees does to maCores:
    // one index selects the object, its chain and its animation tree. Reordering one array means
    // reordering the others.
    Destroyer02Tentacle maTentacleChains[kMaxTentacles];
    AnimTreeHelper maTentacleTrees[kMaxTentacles];
    AnimTreeHelper maCoreTrees[kMaxCores];
};

BaseObject* GLInstanciateDestroyer02Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
