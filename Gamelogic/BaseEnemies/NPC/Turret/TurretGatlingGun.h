// A fixed gatling-gun turret placed in a level. Its gun head (a yaw bone and
// a pitch bone below it) sweeps a patrol spline with a cone of detection
// lasers, turns towards the hero and fires aimed and spray bullets once the
// barrels have spun up, searches around the last aim when the hero is lost,
// is stunned by web-shot hits, can be taken down by the web rush, is
// destroyed into debris, and keeps its active and destroyed state across
// checkpoints. Layer 0 holds the enabled family or the disabled state,
// layer 1 the detection cone, layer 2 patrol, tracking or search, layer 3
// the firing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct AnimCueEnd_MsgData;
struct BaseArgs;

// Runs the turret as parallel state layers that share one set of members. HandleMessage and
// HandleAction bring in outside events, and the Enter, Update and Exit methods do each state's
// work. Sight, aim and spin-up results pass between the layers through muiTurretFlags and the
// timers rather than as arguments, so a change to a flag's meaning has to be checked in each layer
// that uses it.
class TurretGatlingGun : public BaseLogic {
public:
    // The values are grouped by layer: 0 to 4 belong to layer 0, 5 to layer 1, 6 to 8 to layer 2
    // and 9 to layer 3. STATE_COUNT equals the number of states only while the values stay
    // contiguous from 0, so a new state goes before it.
    enum TurretStates_e : uint32_t {
        STATE_ENABLED = 0,
        STATE_ACTIVE = 1,
        STATE_STUNNED = 2,
        STATE_WEBRUSH_TAKEDOWN = 3,
        STATE_DISABLED = 4,
        STATE_DETECTION_VIEW_CONE = 5,
        STATE_PATROL_SPLINE = 6,
        STATE_TRACK_TARGET = 7,
        STATE_SEARCH_TARGET = 8,
        STATE_SHOOT_GATLING_GUN = 9,
        STATE_COUNT = 10,
    };
    enum TurretLayers_e : uint32_t {
        LAYER_MAIN = 0,
        LAYER_DETECTION = 1,
        LAYER_AIM = 2,
        LAYER_SHOOT = 3,
        LAYER_COUNT = 4,
    };
    // Kept in mucLaserMode as a plain uint8_t, which is why the underlying type is fixed to one
    // byte. A turret starts out in LASER_SPREAD.
    enum LaserMode_e : uint8_t { LASER_FOCUSED = 0, LASER_SPREAD = 1, LASER_PERMUTING = 2 };

    // Flags.
    static constexpr uint16_t kFlagStartEnabled = 0x0001;
    // Each flag is a single bit, so flags can be joined with | and tested together. The bits from
    // 0x0001 to 0x4000 are taken, which leaves 0x8000 as the last free one in a uint16_t.
    static constexpr uint16_t kFlagDeployAnimated = 0x0002;
    static constexpr uint16_t kFlagStowAnimated = 0x0004;
    static constexpr uint16_t kFlagDeployed = 0x0008;
    static constexpr uint16_t kFlagLineOfSight = 0x0010;
    static constexpr uint16_t kFlagHeroVisible = 0x0020;
    static constexpr uint16_t kFlagPatrolAimLocked = 0x0040;
    static constexpr uint16_t kFlagSplineCircular = 0x0080;
    static constexpr uint16_t kFlagPatrolForward = 0x0100;
    // Yaw and pitch have separate bits because the two bones turn independently and can arrive at
    // the search point in different frames.
    static constexpr uint16_t kFlagSearchYawReached = 0x0200;
    static constexpr uint16_t kFlagSearchPitchReached = 0x0400;
    static constexpr uint16_t kFlagSpunUp = 0x0800;
    static constexpr uint16_t kFlagDestroyed = 0x1000;
    static constexpr uint16_t kFlagLasersAtRest = 0x2000;
    static constexpr uint16_t kFlagInCrawlCache = 0x4000;
    static constexpr uint16_t kInitialFlags = kFlagPatrolAimLocked;

    // Level arguments.
    static constexpr size_t kArgPatrolDuration = 0x0C; // f32 seconds
    // The spline is given by name hash, whereas mhPatrolSpline holds an object handle, so the hash
    // has to be resolved to an object before the patrol can use it.
    static constexpr size_t kArgPatrolSpline = 0x10;   // u32 name hash
    static constexpr size_t kArgStartEnabled = 0x14;   // u32
    static constexpr size_t kArgOnDestroyed = 0x18;    // action list
    static constexpr size_t kArgOnSpotted = 0x1C;      // action list
    static constexpr size_t kArgRange = 0x20;          // f32
    // Because this is the full opening, a direction may lie at most half of it away from the
    // cone's axis. An opening of 60 degrees allows 30 to each side, and in cosines that is a value
    // of at least about 0.866, as the cosine grows when the angle shrinks.
    static constexpr size_t kArgViewCone = 0x24;       // f32 degrees, full opening

    // The model's parameter block.
    static constexpr uint32_t kParamsTypeId = 0x7B5F44FF;
    // Byte offsets into a data block laid out elsewhere, running in steps of four from 0x0C to
    // 0xCC. They have to match the data exactly: renumbering or closing a gap here would make
    // every later read land on the wrong field.
    static constexpr size_t kParamYawBone = 0x0C;
    static constexpr size_t kParamPitchBone = 0x10;
    static constexpr size_t kParamYawLimit = 0x14;
    // The two pitch limits are not neighbours: the turn speed at 0x1C lies between this one and
    // the downward limit at 0x20, so they can't be read as a pair.
    static constexpr size_t kParamPitchUpLimit = 0x18;
    static constexpr size_t kParamTurnSpeed = 0x1C;
    static constexpr size_t kParamPitchDownLimit = 0x20;
    static constexpr size_t kParamLoseSightTime = 0x24;
    static constexpr size_t kParamAimedBullet = 0x28;
    static constexpr size_t kParamSprayBullet = 0x2C;
    static constexpr size_t kParamHitsToStun = 0x30;
    static constexpr size_t kParamStunRecovery = 0x34;
    static constexpr size_t kParamDeployCue = 0x38;
    static constexpr size_t kParamStowCue = 0x3C;
    static constexpr size_t kParamSpinUpCue = 0x40;
    static constexpr size_t kParamLoopCue = 0x44;
    static constexpr size_t kParamSpinDownCue = 0x48;
    static constexpr size_t kParamSpinUpTime = 0x4C;
    static constexpr size_t kParamEye = 0x50;
    static constexpr size_t kParamSearchTime = 0x54;
    static constexpr size_t kParamOnDestroyed = 0x58;
    static constexpr size_t kParamOnSpotted = 0x5C;
    static constexpr size_t kParamMuzzles = 0x60;
    static constexpr size_t kParamAimedInterval = 0x64;
    static constexpr size_t kParamSprayInterval = 0x68;
    static constexpr size_t kParamOnEnabled = 0x6C;
    static constexpr size_t kParamOnDeployEnd = 0x70;
    static constexpr size_t kParamOnDisabled = 0x74;
    static constexpr size_t kParamOnStowEnd = 0x78;
    static constexpr size_t kParamOnPatrolStart = 0x7C;
    static constexpr size_t kParamOnPatrolEnd = 0x80;
    static constexpr size_t kParamOnNodeWaitStart = 0x84;
    static constexpr size_t kParamOnNodeWaitEnd = 0x88;
    static constexpr size_t kParamOnShootStart = 0x8C;
    static constexpr size_t kParamOnSpinUpEnd1 = 0x90;
    static constexpr size_t kParamOnSpinUpEnd2 = 0x94;
    static constexpr size_t kParamOnShootEnd1 = 0x98;
    static constexpr size_t kParamOnBullet = 0x9C;
    static constexpr size_t kParamOnShootEnd2 = 0xA0;
    static constexpr size_t kParamOnSpinDownEnd = 0xA4;
    static constexpr size_t kParamOnSearchStart = 0xA8;
    static constexpr size_t kParamOnSearchEnd = 0xAC;
    static constexpr size_t kParamOnSearchPointReached = 0xB0;
    static constexpr size_t kParamOnSearchPointChosen = 0xB4;
    static constexpr size_t kParamOnStunStart = 0xB8;
    static constexpr size_t kParamOnStunEnd = 0xBC;
    // Floor and ceiling each have their own entry, and the fields of a takedown record are found
    // with the kTakedown offsets below.
    static constexpr size_t kParamTakedownFloor = 0xC0;
    static constexpr size_t kParamTakedownCeiling = 0xC4;
    static constexpr size_t kParamLaser = 0xC8;
    static constexpr size_t kParamLaserCount = 0xCC;
    // An eye record.
    static constexpr size_t kEyeOffset = 0x10;
    // The offset before it starts at 0x10, which leaves 12 bytes, the room of three 32-bit floats.
    static constexpr size_t kEyeBone = 0x1C;
    static constexpr size_t kEyeOffsetType = 0x20;
    // A takedown record.
    static constexpr size_t kTakedownCue = 0x0C;
    static constexpr size_t kTakedownTemplate = 0x10;
    static constexpr size_t kTakedownValue = 0x14;

    // Actions, each with a u32 animate word.
    static constexpr uint32_t kActionEnable = 0x1A6FA731;
    static constexpr uint32_t kActionDisable = 0xEDCBF34C;
    // A byte offset written in decimal, equal to 0x0C, where the level arguments and the model
    // parameters also begin.
    static constexpr size_t kActionAnimateField = 12;

    // Messages.
    static constexpr uint32_t kMsgAnimEnd = 0;
    // The message ids come in two kinds, small engine numbers and 32-bit hashes, and both arrive
    // through the same id argument of HandleMessage.
    static constexpr uint32_t kMsgTimer = 5;
    static constexpr uint32_t kMsgAnimEvent = 6;
    static constexpr uint32_t kMsgCrawl = 86;
    static constexpr uint32_t kMsgRayResult = 127;
    static constexpr uint32_t kMsgGetAimPoint = 0x06377557;
    static constexpr uint32_t kMsgGetWebshotPriority = 0x624EA0AC;
    static constexpr uint32_t kMsgSetGeometry = 0xEBB59BD9;
    static constexpr uint32_t kMsgPostInit = 0x146BECB1;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgCheckpointReached = 0x5D3D2690;
    static constexpr uint32_t kMsgHit = 0xCC7564CB;
    static constexpr uint32_t kMsgDestroyed = 0xF9BE0CFA;
    static constexpr uint32_t kMsgExplode = 0x6B36D297;
    static constexpr uint32_t kMsgTakedown = 0xFBE71C37;
    static constexpr uint32_t kMsgCanTakedown = 0xA9B82541;
    static constexpr uint32_t kMsgGetTakedownObject = 0xEDC24A39;
    static constexpr uint32_t kEventExplode = 0xD24A2519;
    // To the bullet copies once made, to the lasers.
    static constexpr uint32_t kMsgBulletReady = 0xF8AC8996;
    static constexpr uint32_t kMsgLaserOn = 0x3610D4F5;
    static constexpr uint32_t kMsgLaserOff = 0x6B2A1612;
    static constexpr uint32_t kMsgLaserRefresh = 0xF31BC72D;
    static constexpr uint32_t kMsgLaserRange = 0x407BC0BF;

    static constexpr uint32_t kCue = 0x5E26D394;
    static constexpr uint32_t kGroupTurret = 0x8000;
    static constexpr uint32_t kGroupCanBeHit = 0x20;
    static constexpr uint32_t kWebShotHitType = 9;
    static constexpr int32_t kPriorityStunned = 3;
    static constexpr int32_t kPriorityDefault = 7;
    static constexpr uint32_t kSaveSize = 8;
    // Sizes maLasers, so a laser count taken from the model data must not exceed 5 and valid
    // indexes run from 0 to 4.
    static constexpr uint32_t kMaxLasers = 5;
    static constexpr uint32_t kAimedBulletCount = 2;
    static constexpr uint32_t kSprayBulletCount = 10;
    static constexpr uint32_t kMuzzleCount = 2;
    // The largest uint8_t value, used as the mark for a bone that has not been found. Bone members
    // start with it, so it has to be ruled out before a member is used as an index.
    static constexpr uint8_t kNoBone = 255;
    static constexpr uint32_t kVisibilityPointCount = 3;
    // The player record's entries of the hero's first and second target
    // bones.
    static constexpr uint32_t kHeroFirstTargetBone = 3;
    static constexpr uint32_t kHeroSecondTargetBone = 4;
    // Hero state bits that hide him from the turret.
    static constexpr uint32_t kHeroHiddenFlags = 0x20 | 0x20000;

    // A laser of the detection cone: its object and the two orientations of
    // the current transition, relative to the pitch bone.
    struct TurretGatlingGunLaserData {
        GameObjHandle mhLaser = kNoGameObjHandle;
        BXMatrix3 mStart;
        BXMatrix3 mTarget;
    };

    explicit TurretGatlingGun(const BaseArgs* args);
    ~TurretGatlingGun() override;

    void Init() override;
    void PostInit() override;
    // The type behind data depends on id, so each case must cast to the structure of its own
    // message and no other.
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Level arguments and model parameters are two separate blocks with their own offsets, kArg
    // and kParam, and both start at 0x0C. An offset used on the wrong block would still read
    // something, only the wrong field.
    void InitParams();
    void InitModelParams();
    void HandleAnimEnd(AnimCueEnd_MsgData& end);
    void EnableTurret(bool animate);
    // Counterpart of Save. Both must agree on the same layout of kSaveSize, 8 bytes, or a restored
    // turret would misread its state.
    void GetSavedInfo();
    void RegisterCrawl(bool on);
    void InitWebRushObject();
    void Explode();

    // Aiming, detection and firing.
    void UpdatePosOnSpline(float dt);
    // Returns nothing: the angle is left in the object, where mfYawAngle and mfPitchAngle hold one
    // value for each bone.
    void CalculateBoneCurrentAngle(uint8_t bone);
    // The pitch bone hangs below the yaw bone, so turning the yaw also moves the frame the pitch
    // is measured in. A pitch worked out before the yaw of the same frame has been applied would
    // aim from an outdated parent.
    bool RotateBoneTowardTarget(float dt, uint8_t bone, const BXVector3& point, bool limit);
    bool RotateBoneTowardAngle(float dt, uint8_t bone, float angle, bool limit);
    // Takes the frame time and is not const, so treat it as a step of the update and not as a free
    // query. The ray it depends on is answered by message, which is why the line of sight is kept
    // as a flag between calls.
    bool IsTargetVisible(float dt);
    void InitDetectionLasers();
    void FocusDetectionLasers();
    void SpreadDetectionLasers();
    void PermuteLasers();
    float CalculateDetectionLasersRotateRatio();
    // The argument chooses between the aimed and the spray bullets, which have separate copies,
    // next indexes and muzzle offsets.
    void ShootBullet(bool aimed);

    // What tests and tools read.
    uint16_t GetTurretFlags() const { return muiTurretFlags; }
    // True when at least one bit of the mask is set, not only when all are. Passing 0x0600
    // therefore succeeds as soon as either search flag is set, and passing 0 gives false.
    bool HasTurretFlag(uint16_t flag) const { return (muiTurretFlags & flag) != 0; }
    bool HasParams() const { return mpParams != nullptr; }
    uint32_t GetHitCount() const { return muiHitCount; }
    uint32_t GetHitDecayTimer() const { return muiHitDecayTimer; }
    GameObjHandle GetTakedownObject() const { return mhTakedownObject; }
    float GetYawAngle() const { return mfYawAngle; }
    float GetPitchAngle() const { return mfPitchAngle; }
    float GetPatrolParameter() const { return mfPatrolParameter; }
    uint32_t GetPatrolNode() const { return muiPatrolNode; }
    float GetNodeWait() const { return mfNodeWait; }
    float GetOnTargetTime() const { return mfOnTargetTime; }
    float GetLoseSightTimer() const { return mfLoseSightTimer; }
    float GetSearchPointYaw() const { return mfSearchPointYaw; }
    float GetSearchPointPitch() const { return mfSearchPointPitch; }
    // The one accessor in this group that changes the turret. Yaw and pitch are set together so
    // that the search never aims at a mix of an old and a new point.
    void SetSearchPoint(float yaw, float pitch);
    uint8_t GetLaserMode() const { return mucLaserMode; }
    float GetLaserRatio() const { return mfLaserRatio; }
    uint32_t GetLaserCount() const { return muiLaserCount; }
    // Returns a reference into maLasers, so it must not be kept longer than the turret lives, and
    // its contents change as the lasers move.
    const TurretGatlingGunLaserData& GetLaser(uint32_t i) const;
    uint8_t GetYawBone() const { return mucYawBone; }
    uint8_t GetPitchBone() const { return mucPitchBone; }
    uint8_t GetMuzzleBone(uint32_t i) const;
    GameObjHandle GetAimedBullet(uint32_t i) const;
    GameObjHandle GetSprayBullet(uint32_t i) const;

private:
    // Layer-0 states.
    void EnterEnabled(uint32_t previous);
    void ExitEnabled(uint32_t next);
    void EnterStunned(uint32_t previous);
    void ExitStunned(uint32_t next);
    void EnterWebRushTakedown(uint32_t previous);
    void EnterDisabled(uint32_t previous);
    // Layer-1 to layer-3 states.
    void EnterDetectionViewCone(uint32_t previous);
    void UpdateDetectionViewCone(float dt);
    void ExitDetectionViewCone(uint32_t next);
    void EnterPatrolSpline(uint32_t previous);
    void UpdatePatrolSpline(float dt);
    void ExitPatrolSpline(uint32_t next);
    void EnterTrackTarget(uint32_t previous);
    void UpdateTrackTarget(float dt);
    void EnterSearchTarget(uint32_t previous);
    void UpdateSearchTarget(float dt);
    void ExitSearchTarget(uint32_t next);
    void EnterShootGatlingGun(uint32_t previous);
    void UpdateShootGatlingGun(float dt);
    void ExitShootGatlingGun(uint32_t next);

    void RegisterStates();
    void SetTurretFlag(uint16_t flag, bool on);
    // Asks for the state a layer is about to take, which can differ from its current one while a
    // change is pending.
    uint32_t NextState(uint32_t layer) const { return GetNextState(layer); }
    void ClearLayers();
    // The takedown state holds: neither enabling, disabling nor the restore
    // moves the turret out of it.
    bool IsLockedOut() const;
    void OnHit(const void* data);
    void OnHitDecay(void* data);
    // The hero spotted or a web shot: track and shoot.
    void ReactToHero();
    void Save();
    void ApplyRespawnDeactivation();
    void OnRayResult(const void* data);
    void PlayCue(ResourceHandle cue, uint32_t flags, float start, float speed);
    // Events can be listed in both blocks: destroyed and spotted have an action list in the model
    // parameters and another in the level arguments. This one takes a kParam offset, FireArgs a
    // kArg offset.
    void FireParams(size_t offset) const;
    void FireArgs(size_t offset) const;
    float ParamFloat(size_t offset) const;
    ResourceHandle ParamCue(size_t offset) const;
    // The array behind copies must have room for count handles, so pass the count constant that
    // sized it. muzzleOffset is a non-const reference through which the offset for this kind of
    // bullet is handed back.
    void MakeBulletCopies(uint32_t templateName, GameObjHandle* copies, uint32_t count, float& muzzleOffset);
    void InitEye();

    // Bone frames.
    BXMatrix3 ParentRows(uint8_t bone) const;
    BXMatrix3 RestFrame(uint8_t bone) const;
    static BXMatrix3 BoneWorldRows(GameObjHandle object, uint32_t bone, BXVector3* position);
    // Static and given only a bone index, so the model it works on has to come from state outside
    // the call. The right model must be current before this, SetBoneWorld or FindBone is used,
    // while the overload above names its object.
    static BXMatrix3 BoneWorldRows(uint8_t bone, BXVector3* position);
    static void SetBoneWorld(uint8_t bone, const BXVector3& up, const BXVector3& at);
    static void PlaceObject(GameObjHandle object, const BXVector3& up, const BXVector3& at, const BXVector3* position,
                            bool alongAt);
    static uint8_t FindBone(uint32_t name);
    static GameObjHandle CopyOf(GameObjHandle source);
    void AimLockedAt(const BXVector3& point);
    static bool IsHeroHidden();
    static BXVector3 HeroBonePos(uint32_t entry);
    void UpdateLasers(float dt);
    void PlaceLaser(const TurretGatlingGunLaserData& laser, const BXMatrix3& rows) const;
    // Returns no answer. The result comes later as kMsgRayResult and is taken in by OnRayResult,
    // so the caller goes on with the last known line of sight until then.
    void RequestSightRay(const BXVector3& start, const BXVector3& ray);
    static float Draw();

    AnimTreeHelper mAnimTree;
    GameObjHandle mhSelf = kNoGameObjHandle;
    // Null until the model's parameter block has been found, which is what HasParams reports.
    const BaseArgs* mpParams = nullptr;
    float mfRayTimer = 0.0f;
    float mfLoseSightTimer = 0.0f;
    float mfViewConeCos = 0.0f;
    float mfViewConeDegrees = 0.0f;
    float mfRange = 0.0f;
    float mfPatrolRate = 0.0f;
    float mfPatrolParameter = 0.0f;
    float mfNodeWait = 0.0f;
    uint32_t muiPatrolNode = 0;
    GameObjHandle mhPatrolSpline = kNoGameObjHandle;
    float mfOnTargetTime = 0.0f;
    float mfYawAngle = 0.0f;
    float mfPitchAngle = 0.0f;
    // The rest orientations of the two bones, kept apart from the live ones because the bones are
    // being turned and their current frames no longer show where zero is.
    BXMatrix3 mYawRestRows;
    BXMatrix3 mPitchRestRows;
    float mfSearchTimeLeft = 0.0f;
    float mfSearchPause = 0.0f;
    float mfSearchCentreYaw = 0.0f;
    float mfSearchCentrePitch = 0.0f;
    float mfSearchPointYaw = 0.0f;
    float mfSearchPointPitch = 0.0f;
    float mfAimedTimer = 0.0f;
    float mfSprayTimer = 0.0f;
    float mfAimedMuzzleOffset = 0.0f;
    float mfSprayMuzzleOffset = 0.0f;
    // Index into mahAimedBullets, so it has to stay below 2, and the spray index below 10. The
    // copies are a fixed supply that is reused instead of created for each shot.
    uint32_t muiNextAimedBullet = 0;
    uint32_t muiNextSprayBullet = 0;
    GameObjHandle mahAimedBullets[kAimedBulletCount];
    GameObjHandle mahSprayBullets[kSprayBulletCount];
    PositionHelper mEye;
    uint32_t muiHitCount = 0;
    // An integer, unlike the float countdowns above: it identifies a timer whose expiry arrives as
    // a message and leads to OnHitDecay.
    uint32_t muiHitDecayTimer = 0;
    GameObjHandle mhTakedownObject = kNoGameObjHandle;
    uint8_t mucLaserMode = LASER_SPREAD;
    float mfPermutationTime = 0.0f;
    float mfTimeSpread = 0.0f;
    float mfLaserRatio = 0.0f;
    uint32_t muiLaserCount = 0;
    uint32_t muiNextLaser = 0;
    TurretGatlingGunLaserData maLasers[kMaxLasers];
    uint16_t muiTurretFlags = kInitialFlags;
    uint8_t maucMuzzleBones[kMuzzleCount] = {kNoBone, kNoBone};
    // Selects one of the kVisibilityPointCount points on the hero, so its range is 0 to 2.
    uint8_t mucVisibilityTarget = 0;
    uint8_t mucYawBone = kNoBone;
    uint8_t mucPitchBone = kNoBone;
    // Index into maucMuzzleBones, so only 0 and 1 are valid.
    uint8_t mucNextMuzzle = 0;
    ResourceHandle muiDeployCue = kNoResourceHandle;
    ResourceHandle muiStowCue = kNoResourceHandle;
    ResourceHandle muiSpinUpCue = kNoResourceHandle;
    ResourceHandle muiLoopCue = kNoResourceHandle;
    ResourceHandle muiSpinDownCue = kNoResourceHandle;
};

// Factory that gives the engine a turret as a BaseObject. The two pointers are non-const, so they
// serve to hand values back beside the returned object.
BaseObject* GLInstanciateTurretGatlingGun(const BaseArgs* args, uint32_t* first, uint32_t* second);
