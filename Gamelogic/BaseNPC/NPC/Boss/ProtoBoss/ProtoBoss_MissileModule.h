// The prototype boss's missile pods: a salvo sends eight pods from the
// boss's launchers one after another; each pod bursts into a fan of missiles
// round the line to the hero. Missiles fly in homing groups or alone toward
// vehicles and listed objects. From time to time an orbiting missile locks
// onto the hero and opens a dodge window; a dodge that catches it carries it
// along and sends it back at the boss.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BossModule.h"
#include "Gamelogic/Common/Audio/VariableSFX.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class ProtoBoss;
struct PSRayIntersectionOut;

namespace ParamDescBlocks {

// The constants are byte offsets into an argument record that is read through BaseArgs. The struct
// adds no data of its own, so a pointer to it is a typed view of the record. An offset must match
// the stored layout; changing one reads a different field without any error.
struct Destroyer01MissileSettingsArgs : BaseArgs {
    static constexpr size_t kCustomTargets = 12;
    static constexpr size_t kPodTemplate = 16;
    static constexpr size_t kMissileTemplate = 20;
    static constexpr size_t kGroundActions = 24;
    static constexpr size_t kPodLaunchActions = 28;
    static constexpr size_t kPodBurstActions = 32;
    static constexpr size_t kWallActions = 36;
    static constexpr size_t kVehicleActions = 40;
    static constexpr size_t kExpiredActions = 48;
    static constexpr size_t kMissileSound = 52;
    static constexpr size_t kPodMaterial = 56;
    static constexpr size_t kPodMaterialAnim = 68;
    static constexpr size_t kHeroBlastActions = 72;
    static constexpr size_t kPods = 76;
    static constexpr size_t kLockAnim = 80;
    static constexpr size_t kDodgeBone = 84;
    static constexpr size_t kLockBeginActions = 88;
    static constexpr size_t kDodgeOpenActions = 92;
    static constexpr size_t kLockEndActions = 96;
    static constexpr size_t kDodgeCloseActions = 100;
    static constexpr size_t kLockSound = 104;
    static constexpr size_t kDodgeSound = 108;
    static constexpr size_t kGroupSound = 112;
    static constexpr size_t kOrbitWarningSound = 116;
    static constexpr size_t kExplosionActions = 120;
    static constexpr size_t kRevengeWaitActions = 124;
    static constexpr size_t kNoDodgeActions = 128;
    static constexpr size_t kRevengeExplodedActions = 132;
    static constexpr size_t kHeroBlastLateActions = 136;
    // Pod element.
    static constexpr size_t kPodLauncher = 12;
    // Stride from one pod element to the next. The launcher word at offset 12 fills the last four
    // bytes, so in a packed array the launcher of element 2 lies at 2 * 16 + 12 = 44.
    static constexpr uint32_t kPodSize = 16;
    // Sound element.
    static constexpr size_t kSoundBone = 12;
    static constexpr size_t kSoundStart = 16;
    static constexpr size_t kSoundStop = 20;
    static constexpr size_t kSoundParameter = 24;
};

} // namespace ParamDescBlocks

class ProtoBoss_MissileModule : public BossModule {
public:
    using SettingsArgs = ParamDescBlocks::Destroyer01MissileSettingsArgs;

    // One missile preset of the boss's arguments.
    struct PresetArgs {
        // Offsets inside one preset record. The four target weights are not adjacent: custom and
        // type 0 sit at 20 and 24, vehicle and type 1 at 44 and 48, so they cannot be read as one
        // array.
        static constexpr size_t kMissilesPerPod = 12;
        // Limit for the whole flight across all its phases, compared with mfFlightTime; a phase
        // has its own limit in PhaseArgs::kDuration.
        static constexpr size_t kLifetime = 16;
        static constexpr size_t kWeightCustom = 20;
        static constexpr size_t kWeightType0 = 24;
        // Distance from the hero below which an exploding projectile also counts as a hero hit.
        static constexpr size_t kBlastRadius = 32;
        static constexpr size_t kDamage = 36;
        static constexpr size_t kWeightVehicle = 44;
        static constexpr size_t kWeightType1 = 48;
        static constexpr size_t kHitType = 52;
        static constexpr size_t kPodInterval = 56;
        // The block of phase records. The lists below it hold numbers into this block, so one
        // phase can serve several lists.
        static constexpr size_t kPhases = 60;
        static constexpr size_t kPodList = 64;
        static constexpr size_t kFreeList = 68;
        static constexpr size_t kLeaderList = 72;
        static constexpr size_t kFollowerList = 76;
        static constexpr size_t kGroupSize = 80;
        static constexpr size_t kLockDelay = 84;
        static constexpr size_t kViewWindow = 88;
        static constexpr size_t kLocksPerActivation = 92;
        static constexpr size_t kRetargetList = 96;
        static constexpr size_t kRevengeList = 100;
        static constexpr size_t kDodgeDistance = 104;
        static constexpr size_t kGroupsPerPod = 108;
        static constexpr size_t kBurstLead = 112;
        // Stride between presets: the last field starts at 112 and takes four bytes. A field added
        // at the end has to raise this too, or the records after the first are read from the wrong
        // place.
        static constexpr uint32_t kSize = 116;
    };

    // One phase of a flight.
    struct PhaseArgs {
        static constexpr size_t kMode = 12;
        // Zero or less means the phase has no time limit and ends by distance or with the flight.
        static constexpr size_t kDuration = 16;
        static constexpr size_t kAcceleration = 20;
        static constexpr size_t kDeceleration = 24;
        // Three floats at 28, 32 and 36, which is why the next field starts at 40.
        static constexpr size_t kDirection = 28;
        static constexpr size_t kTarget = 40;
        static constexpr size_t kTargetBone = 44;
        static constexpr size_t kOrbitRadiusLow = 48;
        static constexpr size_t kSpeedLow = 52;
        static constexpr size_t kSpeedHigh = 56;
        static constexpr size_t kTurnLow = 60;
        static constexpr size_t kTurnHigh = 64;
        static constexpr size_t kOrbitRadiusHigh = 68;
        // The three curve fields hold resource names; kNoName leaves that curve out. Curve values
        // are added to the base speed or turn rate and do not scale it.
        static constexpr size_t kSpeedByDistanceCurve = 72;
        static constexpr size_t kSpeedByTargetSpeedCurve = 76;
        // Three floats at 80, 84 and 88, measured along the target's own axes, so the offset point
        // turns with the target.
        static constexpr size_t kTargetOffset = 80;
        // The phase ends once the aim point is nearer than this. Zero switches the test off, since
        // a distance is not below zero.
        static constexpr size_t kNextPhaseDistance = 92;
        static constexpr size_t kTargetIsCamera = 96;
        // Floor for the height of the followed point, in world units; a lower point is raised to
        // it.
        static constexpr size_t kLowestHeight = 100;
        // A speed below this ends the flight as expired. Zero switches the test off as long as the
        // speed does not go negative.
        static constexpr size_t kStallSpeed = 104;
        static constexpr size_t kTurnByDistanceCurve = 108;
        static constexpr uint32_t kSize = 112;
    };

    // One flying object, used for pods and missiles alike. The owner sets the target type, calls
    // Launch, then calls Update once a frame until it returns false; the cause bits then tell why
    // the flight ended. The pose lives in the game object and is read back in each Update, so
    // moving the object from outside also moves the flight.
    class Projectile {
    public:
        // The low five bits record why a flight ended and may be combined: a wall hit that also
        // reaches the hero gives 0x02 | 0x08 = 0x0A. They outlive Deactivate and are cleared by
        // the next Launch.
        static constexpr uint16_t kCauseGround = 0x01;
        static constexpr uint16_t kCauseWall = 0x02;
        static constexpr uint16_t kCauseVehicle = 0x04;
        static constexpr uint16_t kCauseHero = 0x08;
        static constexpr uint16_t kCauseExpired = 0x10;
        static constexpr uint16_t kFlagActive = 0x40;
        // While set, a phase change leaves the target and its bone alone. Launch overwrites all
        // flags, so this bit and kFlagNoCollision have to be set after it.
        static constexpr uint16_t kFlagKeepTarget = 0x80;
        // While set, Update moves the projectile without the ray test, and so without the hero
        // test that follows a hit.
        static constexpr uint16_t kFlagNoCollision = 0x100;

        // A mode outside this list steers like MODE_KEEP: the current heading is the wanted one.
        enum SteeringMode_e : uint32_t { MODE_KEEP = 0, MODE_ORBIT = 1, MODE_FIXED = 2, MODE_HOME = 3 };
        // The order matters: InitializeTargetPos picks the types that search for a vehicle with a
        // <= TARGET_VEHICLE comparison and then excludes TARGET_CUSTOM. A new type placed before
        // TARGET_VEHICLE would join that search.
        enum TargetType_e : uint8_t {
            TARGET_TYPE0 = 0,
            TARGET_TYPE1 = 1,
            TARGET_CUSTOM = 2,
            TARGET_VEHICLE = 3,
            TARGET_OBJECT = 4,
            TARGET_DEFAULT = 5
        };

        static constexpr uint32_t kMaxCustomTargets = 40;
        // Marks "no bone": the target point is then taken from the object's own frame instead of a
        // bone's.
        static constexpr uint32_t kOwnFrame = 255;
        static constexpr int32_t kNoLock = -1;

        // The statics are shared by all projectiles and must be set before a launch. With
        // mpPresets or mpBossArgs null the phase count is zero, so Launch ends at once with
        // kCauseExpired.
        static const SettingsArgs* mpSettings;
        static const BaseArgs* mpPresets;
        // The boss's arguments, which hold the presets and what they link to.
        static const BaseArgs* mpBossArgs;
        // Number of valid entries at the front of the list below. It must not exceed
        // kMaxCustomTargets, because a random index is drawn from it without a further check.
        static uint32_t muiCustomTargetListSize;
        static GameObjHandle mhMissilesCustomTargetList[kMaxCustomTargets];
        static BXVector3 mvBossPos;
        // A copy of the hero's position used by the hit test and by the scatter fallback. A
        // projectile does not refresh it, so the owner has to do so before the updates.
        static BXVector3 mvVantorPos;

        Projectile() = default;

        void Initialize(GameObjHandle objectTemplate);
        // Does nothing while the projectile is already flying, and does not report that. Check
        // IsActive afterwards too: a phase list that is empty or starts with a bad number ends the
        // flight inside this call.
        void Launch(const BXVector3& position, const BXVector3& direction, const GLArgArray<int>* phaseList);
        // Returns true while the flight goes on. It returns false in the frame the flight ends as
        // well as on later calls, so the owner must remember which projectiles were flying to
        // handle the end once.
        bool Update(float dt);
        // Passing null keeps the list in use; an index past its end finishes the flight as
        // expired.
        void SetNextPhase(uint32_t index, const GLArgArray<int>* list);
        void Deactivate();
        void InitializeTargetPos();
        // Leaves the point untouched when there is no target, so callers fill it with a fallback
        // value first.
        void GetTargetPos(BXVector3& point) const;
        bool IsInCamera(float cosine) const;
        static GameObjHandle FindClosestVehiculeToPosition(const BXVector3& centre);
        static float CosFoVHalfAngle();

        bool IsActive() const { return (muiFlags & kFlagActive) != 0; }
        // The number of phases in the current preset.
        static uint32_t PhaseCount();

        // The object first: the boss reads a returned missile's record as
        // its object handle.
        GameObjHandle mhObject = kNoGameObjHandle;
        uint16_t muiFlags = 0;
        // Read by InitializeTargetPos at launch, so it must be set before Launch. The default
        // value takes the custom list, or the hero when that list is empty.
        uint8_t muiTargetType = TARGET_DEFAULT;
        uint8_t muiLockFlag = 0;
        int32_t miLockFrames = kNoLock;
        // The point steered at and measured against. For TARGET_OBJECT it is renewed in each
        // Update with lead and spiral added; for the other types the value chosen at launch stays
        // unless the owner changes it.
        BXVector3 mAimPoint;
        float mfFlightTime = 0.0f;
        // Zero for types other than TARGET_OBJECT, so their target-speed curve is read at 0.
        float mfTargetSpeed = 0.0f;
        float mfDistance = 0.0f;
        float mfSpeed = 0.0f;
        // Drawn at random when a phase starts. mfSpeed moves toward this value plus the curve
        // values, within the phase's acceleration and deceleration.
        float mfBaseSpeed = 0.0f;
        // Radians per second; the arguments give degrees and SetNextPhase converts them.
        float mfTurnRate = 0.0f;
        // The target's point without lead or spiral. The difference between two frames gives the
        // target's velocity, so neither must be mixed into it.
        BXVector3 mTargetObjectPoint;
        ResourceHandle mhSpeedByDistanceCurve = kNoResourceHandle;
        ResourceHandle mhSpeedByTargetSpeedCurve = kNoResourceHandle;
        ResourceHandle mhTurnByDistanceCurve = kNoResourceHandle;
        // The phase in force, pointing into the shared arguments and not owned. A failed phase
        // change returns before replacing it, so after the flight it still names the last valid
        // phase.
        const BaseArgs* mpPhase = nullptr;
        // Position in mpPhaseList, not the phase's own number: with the list {4, 1}, index 0 runs
        // phase 4 of the preset.
        uint32_t muiPhaseIndex = 0;
        // Not owned; it is read again at each phase change, so the list must stay alive for the
        // whole flight.
        const GLArgArray<int>* mpPhaseList = nullptr;
        float mfPhaseTime = 0.0f;
        GameObjHandle mhTarget = kNoGameObjHandle;
        uint32_t muiTargetBone = kOwnFrame;
        float mfOrbitRadius = 0.0f;
        float mfSpiralAngle = 0.0f;
        VariableSFX mSound;

    private:
        void UpdateTargetPos(const BXVector3& position, float dt);
        BXVector3 MoveRotateAroundTarget(const BXVector3& position, const BXVector3& forward) const;
        BXVector3 ConstraintRotation(const BXVector3& desired, float dt) const;
        void ConstraintSpeed(float dt);
        void CheckCollisions(BXVector3& position, const BXVector3& step);
        void CollisionExplode(const PSRayIntersectionOut& hit);
        void CheckVNCollision(BXVector3& position, const BXVector3& step);
        void UpdateVisualPos(const BXVector3& direction, const BXVector3& position) const;
        void Finish(uint16_t cause);
        float PhaseFloat(size_t offset) const;
        uint32_t PhaseWord(size_t offset) const;
        static float PresetFloat(size_t offset);
    };

    struct Launcher {
        GameObjHandle mhObject = kNoGameObjHandle;
    };

    struct Pod {
        Projectile mProjectile;
        GameObjHandle mhAnimObject = kNoGameObjHandle;
        uint32_t muiMaterial = 0xFFFFFFFFu;
        uint32_t muiMaterialAnim = 0xFFFFFFFFu;
    };

    // Ties a looping sound to a missile index; -1, the value of kNoMissile, means no missile.
    struct MissileLoopSFX {
        int32_t miMissile = -1;
        VariableSFX mSound;
    };

    // The numbering jumps from 0 to 4, so STATE_COUNT is one past the highest value and not the
    // number of states.
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_LOCKED_ON_VN = 4,
        STATE_WAIT_FOR_DODGE = 5,
        STATE_DODGE_LINKED = 6,
        STATE_WAIT_FOR_REVENGE = 7,
        STATE_COUNT = 8
    };
    // The salvo and the lock have separate layers, so a state on one can run beside a state on the
    // other. The index 3 needs a layer count of at least 4.
    static constexpr uint32_t kLayerSalvo = 0;
    static constexpr uint32_t kLayerLock = 3;
    static constexpr uint32_t kLayerCount = 4;
    // What the boss reads.
    static constexpr uint32_t kStateActive = STATE_ACTIVE;
    static constexpr uint32_t kStateNone = BaseObject::kNoState;

    static constexpr uint32_t kMaxPods = 8;
    // Shared by the pods of a salvo: with all eight pods in use there is room for 24 / 8 = 3
    // missiles each.
    static constexpr uint32_t kMaxMissiles = 24;
    static constexpr uint32_t kLoopSlots = 3;
    static constexpr size_t kBossArgPresets = 0x74;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr int32_t kNoMissile = -1;

    // Messages and actions.
    static constexpr uint32_t kMsgDeactivatePod = 0xD51A0F67;
    static constexpr uint32_t kMsgDeactivateMissile = 0x34647D8F;
    static constexpr uint32_t kMsgPodBurst = 0x210C5B6F;
    static constexpr uint32_t kMsgPodLaunched = 0x03111194;
    static constexpr uint32_t kMsgMissileReturned = 0xF3208B30;
    static constexpr uint32_t kMsgLookAtDone = 0xF43A6A75;
    static constexpr uint32_t kMsgDodgeOpen = 0x6E74B6CE;
    static constexpr uint32_t kMsgDodgeClose = 0xC1B25C39;
    static constexpr uint32_t kMsgExplode = 0x6B36D297;
    static constexpr uint32_t kActDodgeLinked = 0x52696CFC;
    static constexpr uint32_t kActRevenge = 0xE8B452EA;
    static constexpr uint32_t kActPreset = 0x72520102;
    static constexpr uint32_t kLockCueLayer = 0x5E26D394;
    static constexpr uint32_t kBossBoneName = 0x69A9EAC7;

    ProtoBoss_MissileModule();
    ~ProtoBoss_MissileModule() override;

    // The boss: its web-rush state and fight object.
    void BindBoss(const ProtoBoss* boss) { mpBoss = boss; }
    bool SetParams(const SettingsArgs* settings);
    void InitializeProjectiles();
    uint8_t ChooseTargetType() const;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Acts on the salvo layer alone; a lock state on kLayerLock is not affected.
    void SetState(uint32_t state) { SetNextState(state, kLayerSalvo); }
    uint32_t GetState() const { return GetCurrentState(kLayerSalvo); }
    // Set by the boss: no further pod leaves in this salvo.
    void StopPodLaunches() { mbStopPodLaunches = true; }

    // Read by tests.
    const Pod& GetPod(uint32_t i) const { return maPods[i < kMaxPods ? i : 0]; }
    // An index out of range gives element 0, so the reference is valid but may not be the missile
    // asked for: GetMissile(24) returns missile 0.
    Projectile& GetMissile(uint32_t i) { return maMissiles[i < kMaxMissiles ? i : 0]; }
    uint32_t GetPodCount() const { return muiPodCount; }
    uint32_t GetMissilesPerPod() const { return muiMissilesPerPod; }
    uint32_t GetMissileCount() const { return muiMissileCount; }
    const float* GetWeights() const { return mafWeights; }
    // An index into the missiles, or kNoMissile (-1) when none is locked; test for that before
    // passing it to GetMissile, whose unsigned parameter would turn it into missile 0.
    int32_t GetLockedMissile() const { return miLocked; }
    uint32_t GetLockCount() const { return muiLockCount; }
    float GetLockTimer() const { return mfLockTimer; }
    uint32_t GetPresetIndex() const { return muiPresetIndex; }
    uint32_t GetPodsFlying() const { return muiPodsFlying; }
    uint32_t GetMissilesFlying() const { return muiMissilesFlying; }
    uint32_t GetTingle() const { return muiTingle; }

    void LaunchPod(uint32_t pod);
    void LaunchPodMissiles(uint32_t pod);
    void HandleMissileExplosion(Projectile& missile);
    bool CheckLockedMissileExplosion();
    void EnableWhiteTingle(bool enable);

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);
    void PostPhysicUpdateActive(float dt);
    void EnterLockedOnVN(uint32_t previous);
    void UpdateLockedOnVN(float dt);
    void ExitLockedOnVN(uint32_t next);
    void EnterWaitForDodge(uint32_t previous);
    void UpdateWaitForDodge(float dt);
    void ExitWaitForDodge(uint32_t next);
    void EnterDodgeLinked(uint32_t previous);
    void UpdateDodgeLinked(float dt);
    void ExitDodgeLinked(uint32_t next);
    void EnterWaitForRevenge(uint32_t previous);
    void UpdateWaitForRevenge(float dt);
    void ExitWaitForRevenge(uint32_t next);

    const BaseArgs* Preset(uint32_t index) const;
    uint32_t PresetCount() const;
    float PresetFloat(size_t offset) const;
    uint32_t PresetWord(size_t offset) const;
    // A phase list of the current preset; an empty list when it does not lie
    // inside the boss's arguments.
    const GLArgArray<int>* PhaseList(size_t offset) const;
    void KillMissiles();
    void UpdateMissileLocks(Projectile& missile, uint32_t index, bool& mayLock, bool locksOver, bool viewNeeded);
    void Retarget(Projectile& missile) const;
    void LockMissile(uint32_t index);
    void FireLockEnd(Projectile& missile) const;
    void EndLockFlag(Projectile& missile) const;
    bool LockedAlive() const;
    Projectile* Locked();
    void SendFightObject(uint32_t id, void* data) const;
    void PostHero(uint32_t id, const void* data, uint32_t size) const;
    void SetUpSound(VariableSFX& sound, size_t field, GameObjHandle owner) const;
    void FireActions(size_t field, GameObjHandle sender = kNoGameObjHandle) const;

    Launcher maLaunchers[kMaxPods];
    Pod maPods[kMaxPods];
    // Held in place and reused from salvo to salvo, so a pointer or index to a missile stays valid
    // as long as the module, even when that missile is no longer flying.
    Projectile maMissiles[kMaxMissiles];
    uint32_t muiPodsFlying = 0;
    uint32_t muiMissilesFlying = 0;
    ResourceHandle mhAnimation = kNoResourceHandle;
    uint32_t muiBone = 0;
    GameObjHandle mhPodTemplate = kNoGameObjHandle;
    GameObjHandle mhMissileTemplate = kNoGameObjHandle;
    uint32_t muiPodCount = 0;
    uint32_t muiMissilesPerPod = 0;
    uint32_t muiMissileCount = 0;
    // Target-type weights: custom (2), type 0, type 1, vehicle (3).
    float mafWeights[4] = {};
    int32_t miLocked = kNoMissile;
    uint32_t muiDodgeCountdown = 0;
    BXVector3 mPreviousBonePos;
    const SettingsArgs* mpSettings = nullptr;
    uint32_t muiPresetIndex = 0;
    const BaseArgs* mpPreset = nullptr;
    float mfLockTimer = 0.0f;
    uint32_t muiLockCount = 0;
    uint32_t muiBossBone = 0;
    bool mbDodgeLinked = false;
    float mfPodLaunchTimer = 0.0f;
    uint32_t muiNextPod = 0;
    uint32_t muiPodsLeft = 0;
    uint32_t muiTingle;
    bool mbStopPodLaunches = false;
    VariableSFX mDodgeLoop;
    VariableSFX mLockLoop;
    MissileLoopSFX maLoopSlots[kLoopSlots];
    VariableSFX mOrbitWarningLoop;
    bool mbRevengeDone = false;
    const ProtoBoss* mpBoss = nullptr;
    float mfFrameStep = 0.0f;
};
