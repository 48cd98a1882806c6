// The prototype boss: a six-legged walking robot fought in five phases. Its
// weak spots are broken in phases 1 and 2, its mega-laser eyes in phase 3,
// its turbines in phase 4; phase 5 is the collapse and a level action ends
// the fight with the explosion. The phase layer runs the fight, the action
// layer what the boss does right now, and five layers hold its weapon and
// helper modules. It walks on its robot legs round its home and turns its
// neck toward what it looks at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseNPC/AI/Knowledge/ProtoBossKnowledgeBank.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BaseBoss.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Boss_GhostsMgrModule.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Boss_RepulseModule.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBossData.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_LaserModule.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_MegaLaserModule.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_MissileModule.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLegData.h"
#include "Gamelogic/Common/Audio/VariableSFX.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// These types appear here only behind pointers and references, so the header does not need their
// definitions.
struct ActionContext;
struct AnimCueEnd_MsgData;
struct PSRedirector_Update_MsgData;

// One weak spot or turbine; words a kind does not use stay -1.
struct ProtoBossPartInfo {
    // Has the same value as ProtoBoss::kNoName, so a name missing from the arguments can be stored
    // as it is.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    GameObjHandle mhObject = kNoGameObjHandle;
    GameObjHandle mhAttached = kNoGameObjHandle;
    // Zero means intact; IsFunctional reports a weak spot as working for as long as this stays
    // zero.
    uint8_t mbDestroyed = 0;
    uint32_t muiBrokenGeometry = kNone;
    uint32_t muiMaterial = kNone;
    uint32_t muiOpenMatAnim = kNone;
    uint32_t muiFollowUpMatAnim = kNone;
    uint32_t muiCloseMatAnim = kNone;
    uint32_t muiAppearAnim = kNone;
    uint32_t muiOpenAnim = kNone;
    uint32_t muiCloseAnim = kNone;
};

// Holds its modules by value and hands them its own address or that of its members, so a boss must
// stay at one place in memory. The two part arrays are the exception: raw pointers that the
// destructor releases.
class ProtoBoss : public BaseBoss, public ProtoBossData {
public:
    using LaserModule = ProtoBoss_LaserModule;
    using MegaLaserModule = ProtoBoss_MegaLaserModule;
    using MissileModule = ProtoBoss_MissileModule;

    // Passed to BaseBoss and has to be greater than the highest state, STATE_EXPLODE at 16. A new
    // state past that needs this raised.
    static constexpr uint32_t kStateCount = 17;
    // Covers layer numbers 0 to 7, so a layer added after LAYER_GHOSTS needs a larger count.
    static constexpr uint32_t kLayerCount = 8;

    // The numbers are handed to SetNextState as they are and are not contiguous: 2 and 13 have no
    // name here. The phase states run on LAYER_PHASE, and RequestAction puts a state on
    // LAYER_ACTION.
    enum State_e : uint32_t {
        STATE_ENABLED = 0,
        STATE_INTRO = 1,
        STATE_PHASE1 = 3,
        STATE_PHASE2 = 4,
        STATE_PHASE3 = 5,
        STATE_PHASE4 = 6,
        STATE_PHASE5 = 7,
        STATE_IDLE = 8,
        STATE_VN_ON_ME = 9,
        STATE_LAUNCH_MISSILES = 10,
        STATE_LAUNCH_LASER = 11,
        STATE_LAUNCH_MEGA_LASER = 12,
        STATE_TAUNT = 14,
        STATE_CRY = 15,
        STATE_EXPLODE = 16,
    };

    // The first two named layers take states, while layers 3 to 7 each take one module object
    // through SwitchModule. Number 1 has no name here.
    enum Layer_e : uint32_t {
        LAYER_PHASE = 0,
        LAYER_ACTION = 2,
        LAYER_MISSILE = 3,
        LAYER_LASER = 4,
        LAYER_MEGA_LASER = 5,
        LAYER_REPULSE = 6,
        LAYER_GHOSTS = 7,
    };

    // Main flags (muiFlags).
    static constexpr uint16_t kFlagFightRuns = 0x0001;
    static constexpr uint16_t kFlagFirstMoveDone = 0x0002;
    // This bit and the next four are set in PostInit once a module accepts its settings, and
    // Activate reads them to fill the layers.
    static constexpr uint16_t kFlagMissileValid = 0x0004;
    static constexpr uint16_t kFlagLaserValid = 0x0008;
    static constexpr uint16_t kFlagMegaLaserValid = 0x0010;
    static constexpr uint16_t kFlagRepulseValid = 0x0020;
    static constexpr uint16_t kFlagGhostsValid = 0x0040;
    // The named bits leave 0x0080, 0x0100, 0x0800 and 0x2000 without a name. A new flag has to fit
    // in 16 bits, because muiFlags is a uint16_t.
    static constexpr uint16_t kFlagEyeGroup1Exposed = 0x0200;
    static constexpr uint16_t kFlagEyeGroup2Exposed = 0x0400;
    static constexpr uint16_t kFlagAimPoseReached = 0x1000;
    static constexpr uint16_t kFlagVNWebRushMe = 0x4000;
    static constexpr uint16_t kFlagWeakspotsOpen = 0x8000;

    // The two halves of the robot's move-straight pair: phase 5 keeps only
    // the second.
    static constexpr uint16_t kRobotFlagStraight = 0x40;
    static constexpr uint16_t kRobotFlagNoBalance = 0x80;
    // Together the halves make 0xC0. If the robot's own pair changes, the build stops here instead
    // of phase 5 keeping the wrong bit.
    static_assert((kRobotFlagStraight | kRobotFlagNoBalance) == PhysicRobot::kuiFlagsMoveStraight);

    // One bit per leg from bit 0 upward; six legs give (1 << 6) - 1 = 0x3F. Activate passes it to
    // address all legs in one call.
    static constexpr uint32_t kAllLegs = (1u << kLegCount) - 1;
    static constexpr unsigned short kAllocTag = 1;
    // Used as the default when a name is read from the arguments, so a missing field and an unset
    // name look the same to the caller.
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // Marks "no index"; muiGhostSet holds it until a set is first selected.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    // Messages its modules define.
    static constexpr uint32_t kMsgPodLaunched = MissileModule::kMsgPodLaunched;
    // Taken from the module instead of written out again, so sender and boss cannot end up with
    // different numbers.
    static constexpr uint32_t kMsgMissileReturned = MissileModule::kMsgMissileReturned;

    // Aiming cone of the lasers, and the neck's cones.
    static const float skfCosLaser;
    // Has to be the sine of the same angle whose cosine stands above; the cone pairs below follow
    // the same rule and must be changed together.
    static const float skfSinLaser;
    static const float skfConeConstraintHalfAngleCos;
    static const float skfConeConstraintHalfAngleSin;
    static const float skfExclusionConeHalfAngleCos;
    static const float skfExclusionConeHalfAngleSin;

    explicit ProtoBoss(const BaseArgs* args);
    ~ProtoBoss() override;

    void Init() override;
    // Has to run after Init, since it hands settings to modules that Init has registered and
    // bound.
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    // Answers for the mega-laser eyes and the weak spots; other objects give false.
    bool IsFunctional(GameObjHandle part) override;

    bool IsVNWebRushMe() const { return (muiFlags & kFlagVNWebRushMe) != 0; }
    void GetConstraintedPos(BXVector3& position) const;
    void GetNearestActiveTurbinePos(BXVector3& out) const;

    // Can be called by PostInit after a respawn as well as from outside. It fills the module
    // layers but leaves the phase layer empty until StartFight.
    void Activate();
    void Deactivate();
    // Moves the boss to its drop height over the starting place, so calling it in mid-fight would
    // throw the boss back there.
    void StartFight();
    // Meant for phases 2 to 4. It breaks parts for good, so it belongs at the start of a fight and
    // cannot lead back to an earlier phase.
    void HandleSkipToPhase(uint32_t phase);
    // The index must be below the weak spot count; the skip to a later phase calls this with push
    // off.
    void DestroyWeakspot(uint32_t index, bool push);
    void DestroyTurbine(uint32_t index);
    // The skip to phase 4 calls this just before it requests that phase.
    void ActivateTurbines();

    // Movement and head tracking.
    void InitializePhysicRobot();
    // PostInit calls this before it looks up the head bone and takes the first head position.
    void InitHeadTracking();
    void SetupBeforeMovement();
    void SetupCollisionFlags(bool environment);
    void ComputeMovingFrame();
    void ComputeCenterLookAtInpuFrame(bool towardHero);
    void ComputeNearestValidInpuFrame();
    void UpdateAfterAnimBeforePhysic();
    void UpdateHeadTracking();

    // Read by tests and the modules.
    uint16_t GetFlags16() const { return muiFlags; }
    // Gives write access to the same object whose address the repulse module received, so a change
    // made here reaches that module.
    ProtoBossKnowledgeBank& GetKnowledge() { return mKnowledge; }
    PhysicRobot& GetRobot() { return mRobot; }
    MissileModule& GetMissileModule() { return mMissile; }
    LaserModule& GetLaserModule() { return mLaser; }
    MegaLaserModule& GetMegaLaserModule() { return mMegaLaser; }
    Boss_RepulseModule& GetRepulseModule() { return mRepulse; }
    Boss_GhostsMgrModule& GetGhostsModule() { return mGhosts; }
    uint32_t GetWeakspotCount() const { return muiWeakspotCount; }
    uint32_t GetTurbineCount() const { return muiTurbineCount; }
    const ProtoBossPartInfo& GetWeakspot(uint32_t i) const;
    const ProtoBossPartInfo& GetTurbine(uint32_t i) const;
    // Returns kNoIndex as long as no set has been selected.
    uint32_t GetGhostSet() const { return muiGhostSet; }
    bool IsGhostForced() const { return mbGhostForced; }
    float GetYaw() const { return mfYaw; }
    float GetYawLimit() const { return mfYawLimit; }
    float GetYawSpeedLimit() const { return mfYawSpeedLimit; }
    float GetYawAccelerationLimit() const { return mfYawAccelerationLimit; }
    float GetBlend() const { return mfBlend; }
    float GetFollowWeight() const { return mfFollowWeight; }
    const BXVector3& GetTrackedPoint() const { return mTrackedPoint; }
    const BXVector3& GetHome() const { return mHome; }
    const BXVector3& GetHeadPos() const { return mHeadPos; }
    float GetHeroDistance() const { return mfHeroDistance; }
    const BXMatrix4& GetInputFrame() const { return mInputFrame; }
    // The index is checked by an assert against the four timers; use the Timer_e values.
    float GetTimer(uint32_t which) const;
    // May be null when the arguments hold no phase settings; PhaseSetting deals with that case for
    // the boss itself.
    const BaseArgs* GetPhaseSettings() const { return mpPhaseSettings; }
    GameObjHandle GetFightObject() const { return mhFightObject; }
    const VariableSFX& GetMovementSound() const { return mMovementSound; }
    bool IsMovementSoundOn() const { return mbMovementSoundOn; }

    // Timer indices for GetTimer.
    enum Timer_e : uint32_t { TIMER_LASER = 0, TIMER_MEGA_LASER = 1, TIMER_MISSILE = 2, TIMER_REPULSE = 3 };

    // The wanted point of the neck (the hero or a weapon's aim), exposed for
    // the head-tracking tests.
    BXVector3 WantedHeadPoint(bool& trackingOn) const;
    // The point the neck bends toward: one more than 45 degrees below the
    // reference frame's horizontal is lifted onto that cone, at least 50
    // away.
    static BXVector3 OutOfExclusionCone(const BXMatrix4& reference, const BXVector3& point);

private:
    // States.
    void PreUpdateEnabled(float dt);
    // The state handlers come in threes: Enter receives the state being left, Update the frame
    // time and Exit the state that follows.
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void ExitIntro(uint32_t next);
    void EnterPhase1(uint32_t previous);
    void UpdatePhase1(float dt);
    void ExitPhase1(uint32_t next);
    void EnterPhase2(uint32_t previous);
    void UpdatePhase2(float dt);
    void ExitPhase2(uint32_t next);
    void EnterPhase3(uint32_t previous);
    void UpdatePhase3(float dt);
    void ExitPhase3(uint32_t next);
    void EnterPhase4(uint32_t previous);
    void UpdatePhase4(float dt);
    void ExitPhase4(uint32_t next);
    void EnterPhase5(uint32_t previous);
    void UpdatePhase5(float dt);
    void ExitPhase5(uint32_t next);
    void EnterExplode(uint32_t previous);
    void UpdateExplode(float dt);
    void ExitExplode(uint32_t next);
    // Idle has no Exit handler, unlike the other action states, so anything it starts has to be
    // ended by the state that comes next.
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void EnterVNOnMe(uint32_t previous);
    void UpdateVNOnMe(float dt);
    void ExitVNOnMe(uint32_t next);
    void EnterLaunchMissiles(uint32_t previous);
    void UpdateLaunchMissiles(float dt);
    void ExitLaunchMissiles(uint32_t next);
    void EnterLaunchLaser(uint32_t previous);
    void UpdateLaunchLaser(float dt);
    void ExitLaunchLaser(uint32_t next);
    void EnterLaunchMegaLaser(uint32_t previous);
    void UpdateLaunchMegaLaser(float dt);
    void ExitLaunchMegaLaser(uint32_t next);
    void EnterTaunt(uint32_t previous);
    void UpdateTaunt(float dt);
    void ExitTaunt(uint32_t next);
    void EnterCry(uint32_t previous);
    void UpdateCry(float dt);
    void ExitCry(uint32_t next);
    // Called from the constructor, when the modules have no owner yet and no argument block is
    // resolved, so it cannot depend on either.
    void DefineStates();

    // The nested record a u16 link at field names; null when it does not
    // lie whole inside the arguments.
    static const BaseArgs* Block(const BaseArgs& args, size_t field);

    // Fight helpers.
    void AdvanceWeaponTimers(float dt);
    void BeginPhaseUpdate(uint32_t phase, float dt);
    bool RequestCryOrTaunt();
    void ResetTimerOfLaunch(uint32_t phase);
    void HandleWeakspotsAndGhosts(uint32_t phase);
    void AdvanceRepulseTimer(float dt);
    bool RepulseIdle() const;
    bool LaserRuleReady() const;
    bool MissileRuleReady() const;
    bool MegaLaserRuleReady() const;
    // Like RequestPhase, this names the next state for its layer; the two layers are requested
    // separately, so an action can change while the phase goes on.
    void RequestAction(uint32_t state) { SetNextState(state, LAYER_ACTION); }
    void RequestPhase(uint32_t state) { SetNextState(state, LAYER_PHASE); }
    // Used for the state layers; module layers are cleared through SwitchModule instead.
    void EmptyLayer(uint32_t layer);
    // With on false it leaves the layer alone unless this very module is current or next there.
    void SwitchModule(BaseObject* module, uint32_t layer, bool on);
    // Always passes the new set as not forced; SetGhostForced turns forcing on for it afterwards.
    void SelectGhostSet(uint32_t set);
    void SetGhostForced(bool forced);
    void CheckVNWebRushMe();
    void CloseEyeGroupsWhenIdle();
    void WritePersistence(uint32_t phase);
    // Leaves phase unchanged when it returns false, so the caller should give it a value first, as
    // StartFight does with 0.
    bool ReadPersistence(uint32_t& phase) const;
    // Does nothing without a hero, which lets callers skip that test.
    void SendHero(uint32_t id, void* data) const;
    void EnableHeroWebAttackGrab(bool enable) const;
    void SetPlayerContext(bool on) const;
    void SendRegenRatio() const;
    float PhaseSetting(size_t field, float fallback) const;

    // Messages and actions.
    void HandleAnimEnd(const AnimCueEnd_MsgData& end);
    void HandleHeroBounce(const PSRedirector_Update_MsgData& update);
    void HandleMissileReturned(GameObjHandle missile);
    void HandlePodLaunched(GameObjHandle launcher);
    void HandleFollowUpMaterialAnim(uint32_t index);
    uint32_t ActDestroy(uint32_t name);
    uint32_t ActHeroOnBack(uint32_t name);
    void ActGivePod(GameObjHandle sender);
    void ActAttach(uint32_t object, uint32_t parent, uint32_t bone);
    void ActLegFollow(uint32_t on, uint32_t leg);
    uint32_t SelectEntry(size_t field, uint32_t minSize, const ActionContext* context) const;

    // Parts.
    void BuildParts();
    void BuildWeakspot(const BaseArgs& entry, ProtoBossPartInfo& part);
    void ActivateWeakspots();
    void OpenWeakspots();
    void CloseWeakspots();
    void ShowWeakspotsOnActivate();
    void ShowTurbinesUnarmed();
    // Signals "not found" with an index that is not below the weak spot count, so the result needs
    // that comparison before it is used.
    uint32_t FindWeakspot(GameObjHandle object) const;
    uint32_t FindTurbine(GameObjHandle object) const;
    uint32_t LegMaskUnderTurbine(GameObjHandle turbine) const;
    void PushFrom(const BXVector3& from, float vertical);

    // Animation and actions.
    void FireActions(size_t field, GameObjHandle sender = kNoGameObjHandle) const;
    // Here field is the offset of the animation within the boss's arguments, not a resource name.
    void PlayBodyAnim(size_t field, uint32_t cue, uint32_t flags, uint8_t transition, float blend, float speed);
    void PlayPartAnim(GameObjHandle object, uint32_t resource, uint32_t cue, uint32_t flags);
    void PlayMaterialAnim(GameObjHandle object, uint32_t material, uint32_t anim, uint32_t flags);
    void PlayIdleAnim(uint8_t transition, float blend);
    void PlayAimReturn(uint32_t flags);

    // Movement.
    void SetInputFrame(const BXVector3& at, const BXVector3& position);
    void StartMovementSound(bool on);
    BXMatrix4 ReferenceFrame();
    // Bends neck bones 1 to 5 toward the tracked point, kept out of the cone
    // below the reference frame.
    void BendNeck(const BXMatrix4& reference, const BXMatrix4& baseWorld);
    BXVector3 HeroReferencePos() const;
    BXMatrix4 BoneWorld(uint32_t bone) const;
    BXMatrix4 BoneLocal(uint32_t bone) const;

    PhysicRobot mRobot;
    // The boss's own flag word. The robot has a member of the same name with different bits, so
    // always check which object is being written.
    uint16_t muiFlags = 0;
    MissileModule mMissile;
    LaserModule mLaser;
    MegaLaserModule mMegaLaser;
    Boss_RepulseModule mRepulse;
    Boss_GhostsMgrModule mGhosts;
    // Holds the count of weak spots left, which the skip sets directly, and the flag that allows
    // the repulse, which Activate clears.
    ProtoBossKnowledgeBank mKnowledge;
    uint32_t mauiHeadBones[kHeadBoneCount] = {};
    int32_t maiHeadSlots[kHeadBoneCount] = {};
    // Runs parallel to the two arrays above, with one entry per head bone, so the same index
    // refers to the same bone in all three.
    BXVector3 maLocalAimAxes[kHeadBoneCount];
    // Owned by the boss and released in the destructor; valid indices run up to the count that
    // follows.
    ProtoBossPartInfo* mpWeakspots = nullptr;
    uint32_t muiWeakspotCount = 0;
    ProtoBossPartInfo* mpTurbines = nullptr;
    uint32_t muiTurbineCount = 0;
    VariableSFX mEngineSound;
    VariableSFX mMovementSound;
    bool mbMovementSoundOn = false;
    BXMatrix4 mAimFrame;
    // The pose at construction, as right, up and at; StartFight uses entries 1 and 2 to restore
    // the facing.
    BXVector3 maBossAxes[3];
    BXVector3 mTrackedPoint;
    // The repulse module is given this member's address, so new positions must be written into it
    // in place.
    BXVector3 mHeadPos;
    // The full starting position; StartFight adds the drop height to it without changing it.
    BXVector3 mStartPos;
    BXVector3 mHome;
    BXMatrix4 mInputFrame;
    // Resolved in Init, so it is still empty in the constructor; StartFight needs it to aim the
    // hero's forced target.
    GameObjHandle mhSelf = kNoGameObjHandle;
    // Stays empty when the arguments name no fight object, so test it before each message to it.
    GameObjHandle mhFightObject = kNoGameObjHandle;
    // Points at a record within the boss's arguments and is not freed by the boss.
    const BaseArgs* mpPhaseSettings = nullptr;
    float mfHeroDistance = 0.0f;
    // One slot per Timer_e value; a further timer needs both a new value there and a larger array.
    float mafTimers[4] = {};
    float mfBlend = 0.0f;
    float mfFollowWeight = 0.0f;
    float mfYaw = 0.0f;
    float mfYawLimit = 0.0f;
    float mfYawSpeedLimit = 0.0f;
    float mfYawVelocity = 0.0f;
    float mfYawAccelerationLimit = 0.0f;
    float mfStepTimer = 0.0f;
    float mfExplosionTimer = 0.0f;
    float mfFrameTime = 0.0f;
    uint32_t muiHeadBone = 0;
    int32_t miReferenceSlot = 0;
    uint32_t muiStep = 0;
    uint32_t muiGhostSet = kNoIndex;
    bool mbGhostForced = false;
    PhysicRobotLegData maLegData[kLegCount];
};
