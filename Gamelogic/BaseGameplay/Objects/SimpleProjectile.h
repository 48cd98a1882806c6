// The game's physical projectile: a logic object on a game object with a
// physics body. A shooter launches it with LaunchProjectile; it flies along
// its front axis (optionally homing on an aim point), finds what it hit
// (physics contacts resolved nearest first, a predicted wall hit, or a
// sweep ray), applies a direct hit or an area effect, starts its effects and
// sounds, and ends: killed, or only deactivated when its owner reuses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Holds the layout, state and entry points of a projectile that may be launched more than once.
// Fixed settings are read by byte offset from the argument record through Arg, per-shot values sit
// in mData, and outside events arrive as ids with an untyped pointer in HandleMessage. Settings
// that can change during the object's life are copied into members, so the shared record stays
// untouched. Contact data, nearest distances and the end markers are also members, because a hit
// can be recorded in one step and acted on in a later one. Derived classes adapt the behaviour
// through the virtual methods; the state steps themselves are private and not virtual.
struct KeyPhysicsHitMsg;

class SimpleProjectile : public BaseLogic {
public:
    // The values are consecutive from 0, so STATE_COUNT is both the number of states here and the
    // first id free for a derived class. Inserting a state in the middle would shift the ids after
    // it.
    enum State_e : uint32_t { STATE_SHOT = 0, STATE_SHOT_PHYSIC = 1, STATE_DELAY_BEFORE_EFFECT = 2, STATE_COUNT = 3 };
    // Lies far outside 0 to 2, so it cannot be mistaken for one of the states above and must not
    // be used as an index.
    static constexpr uint32_t kWaitingState = 0xFFFF;

    // Argument record.
    static constexpr size_t kArgMass = 12;
    // These are byte offsets into the record, not field indices. Neighbours are mostly 4 bytes
    // apart, so reading with a type wider than 4 bytes would take in part of the next field.
    static constexpr size_t kArgSpeed = 16;
    static constexpr size_t kArgLifeTime = 20;
    static constexpr size_t kArgAreaRadius = 24;
    static constexpr size_t kArgTrailFX = 28;
    static constexpr size_t kArgAreaExpandTime = 32;
    // The step from 32 to 40 is part of the record layout, as is the later one from 92 to 100.
    // Closing such a gap by renumbering would make the fields after it read the wrong bytes.
    static constexpr size_t kArgFriendlyGroupId = 40;
    static constexpr size_t kArgNotifyObject = 44;
    static constexpr size_t kArgSurfaceSounds = 48;
    static constexpr size_t kArgSurfaceFX = 52;
    static constexpr size_t kArgEffectDelay = 56;
    static constexpr size_t kArgImmediateEffectGroupId = 60;
    static constexpr size_t kArgPredictEnvCollision = 64;
    static constexpr size_t kArgRayReach = 68;
    static constexpr size_t kArgRayRadius = 72;
    static constexpr size_t kArgImpactFX = 76;
    static constexpr size_t kArgLaunchFX = 80;
    static constexpr size_t kArgDeflectObject = 84;
    static constexpr size_t kArgNoCollisionResponse = 88;
    static constexpr size_t kArgDisableCollisionFlag2 = 92;
    static constexpr size_t kArgWallObject = 100;
    static constexpr size_t kArgDirectHitFlag10 = 104;
    static constexpr size_t kArgAreaFlag2 = 108;
    static constexpr size_t kArgUpdateEachFrame = 112;
    static constexpr size_t kArgAoeSkipGroupId = 116;
    static constexpr size_t kArgHitDamage = 120;
    static constexpr size_t kArgHoming = 124;
    static constexpr size_t kArgHomingTurnRate = 128;
    static constexpr size_t kArgCollisionCategories = 132;
    static constexpr size_t kArgDeflectSound = 136;
    static constexpr size_t kArgLaunchSound = 140;
    static constexpr size_t kArgFlightLoopSound = 144;
    static constexpr size_t kArgHeroHitFX = 148;
    static constexpr size_t kArgHeroHitSound = 152;
    static constexpr size_t kArgDirectHitFlag80000 = 156;
    static constexpr size_t kArgEndDelay = 160;
    static constexpr size_t kArgWallObjectRenderOverride = 164;
    // A surface-table entry: {slot, name hash} after its header.
    static constexpr size_t kSlotEntrySlot = 12;
    // Counted from the start of the entry with its 12-byte header included, so the slot number
    // takes bytes 12 to 15 and the name hash starts at 16.
    static constexpr size_t kSlotEntryName = 16;

    // Messages handled.
    static constexpr uint32_t kMsgLaunchProjectile = SimpleProjectileData::kMsgLaunchProjectile;
    static constexpr uint32_t kMsgTimer = 5;
    // The contact ids are taken from the message structs themselves, so the id and the layout that
    // data is cast to stay tied together.
    static constexpr uint32_t kMsgObjContact = PhysicPrimCollision_MsgData::kMsgId;
    static constexpr uint32_t kMsgEnvContact = PhysicPrimCollisionWithEnv_MsgData::kMsgId;
    static constexpr uint32_t kMsgSphereCastHit = 108;
    static constexpr uint32_t kMsgKeyPhysicsHit = 125;
    static constexpr uint32_t kMsgPostPhysicCollision = 0x009785B7;
    static constexpr uint32_t kMsgFXPostCollision = 0xC858D2DB;    // GameObjHandle
    static constexpr uint32_t kMsgFxPostEnvCollision = 0xDA6C5E63; // u32 surface kind
    static constexpr uint32_t kMsgAoeHit = 0x309BA224;
    static constexpr uint32_t kMsgKill = 0x2DE0D24C;
    static constexpr uint32_t kMsgKillAfterDelay = 0xD5365EAC;
    static constexpr uint32_t kMsgSetNotifyObject = 0x2F1AAABC; // GameObjHandle
    static constexpr uint32_t kMsgSetSpeed = 0x34118131;        // f32
    static constexpr uint32_t kMsgMakeWeightless = 0x35EBC35C;
    static constexpr uint32_t kMsgSetAreaRadius = 0x35D351CA;    // f32
    static constexpr uint32_t kMsgEnvCollisionFlag = 0x45096B12; // u8
    static constexpr uint32_t kMsgActivatePhysic = 0x5712BD4D;
    static constexpr uint32_t kMsgDeactivatePhysic = 0x6921F054;
    // Here data points at storage for the answer, a handle to be written, whereas the messages
    // above that carry a handle or a float pass it in.
    static constexpr uint32_t kMsgGetShooter = 0xA00E8B22; // GameObjHandle out
    static constexpr uint32_t kMsgMakeReusable = 0xF8AC8996;
    // Messages sent.
    static constexpr uint32_t kMsgShooterHit = 0x3DB8BB63;
    static constexpr uint32_t kMsgEnded = 0xDC2965F8;
    static constexpr uint32_t kMsgProjNotifyObjImpact = 0x74CA48B5;
    static constexpr uint32_t kMsgNotifyEnvImpact = 0x163521DE;
    static constexpr uint32_t kMsgNotifyRayImpact = 0xF1FC6C23;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgShooterLaunchVector = 0xF3BE42CF; // BXVector3 out

    // Timer ids.
    static constexpr uint32_t kLifeTimerId = 0;
    // Differs from kLifeTimerId, so one timer message can tell the end delay from the lifetime
    // running out.
    static constexpr uint32_t kEndDelayTimerId = 0x665E8593;
    // Has the same number as kLifeTimerId but another meaning: this one marks an empty
    // muiLifeTimer, while the other identifies which timer fired. The two must not be swapped or
    // compared.
    static constexpr uint32_t kNoTimer = 0;

    // Sizes both surface arrays, so valid slots are 0 to 15 and slot 16 would already be past the
    // end.
    static constexpr uint32_t kSurfaceSlotCount = 16;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // The empty group is 1, not 0, so a plain test for non-zero does not tell whether a group is
    // set; compare with this constant.
    static constexpr uint32_t kNoGroup = 1;
    // The largest finite float. As a starting distance it loses to any ordinary one: a first
    // contact at 2.5 compares as nearer without a separate check for "none yet".
    static constexpr float kfFar = 3.4028235e38f;
    static constexpr uint32_t kNoFrame = 0xFFFFFFFFu;

    // Flag byte.
    static constexpr uint8_t kLaunched = 0x1;
    // Each flag is its own bit in mucFlags, so set and clear them by mask. With 0x3, launched and
    // reusable, clearing kLaunched leaves 0x2 and the object stays reusable; assigning 0 would
    // lose that.
    static constexpr uint8_t kReusable = 0x2;
    static constexpr uint8_t kSlowMotionShown = 0x4;

    explicit SimpleProjectile(const BaseArgs* args);
    // Lets a derived class ask for more states. One adding two would number them 3 and 4 and pass
    // 5, since 0 to 2 are taken.
    SimpleProjectile(uint32_t stateCount, const BaseArgs* args, uint32_t slotCount);
    ~SimpleProjectile() override;

    void Init() override;
    // The type behind data depends entirely on id, and the compiler cannot check the pairing. A
    // sender using kMsgSetSpeed must pass a float, one using kMsgSetNotifyObject a GameObjHandle.
    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual void Reset();
    // This and UpdateShotImp are the points a derived class can override; EnterShot and UpdateShot
    // are private and not virtual.
    virtual void EnterShotImp();
    virtual void UpdateShotImp(float dt);
    virtual void KillProjectile();
    virtual void DoEffect(GameObjHandle hit, const BXVector3* direction, const BXVector3* point);
    virtual void ManageEnvCollision(const PhysicPrimCollisionWithEnv_MsgData& contact);
    virtual void ManageObjCollision(const PhysicPrimCollision_MsgData& contact);
    virtual void ManageRayCollision(const PSRayIntersectionOut& hit, const BXVector3& start, const BXVector3& ray);
    virtual void InitPhysic();
    virtual void ManageCollisionCommon(GameObjHandle hit, const BXVector3* first, const BXVector3* second,
                                       const BXVector3* point);
    // Takes no surface kind, unlike the private HandleFxPostEnvCollisionMsg, which receives the
    // kind carried by the message. An override that needs the kind does not get it as a parameter.
    virtual void HandleFxPostEnvCollision();
    virtual void HandleFXPostCollision();

    // Returns a reference to the member, not a copy, so a caller that keeps it will see the values
    // change if mData is overwritten.
    const SimpleProjectileData& GetLaunchData() const { return mData; }
    bool IsHitFound() const { return mbHitFound; }
    bool IsReusable() const { return (mucFlags & kReusable) != 0; }
    // Reports this object's own value, which can differ from the one at kArgEffectDelay because
    // each launch may add an extra delay.
    float GetEffectDelay() const { return mfEffectDelay; }
    float GetCollisionRadius() const { return mfCollisionRadius; }
    uint32_t GetLifeTimer() const { return muiLifeTimer; }

protected:
    BXVector3 Position() const;
    BXVector3 FrontAxis() const;
    BXVector3 UpAxis() const;
    const BaseArgs& Args() const;
    template <class T>
    T Arg(size_t offset, T fallback) const;
    // A hit by this projectile: damage for the difficulty, type, shooter,
    // source and position; direction given (flag 2) or the front axis.
    HitData BuildHitRecord(const BXVector3* direction) const;
    // Once per launch: stops the flight-loop sound and the trail, and tells
    // the end listener.
    void StopFlightEffects();

private:
    void Construct();
    void RegisterStates();
    void InitShadow();
    void InitSlowMotionMaterial();
    void InitSlots();

    void Launch(const SimpleProjectileData& data);
    void RunFlightEntry();
    void EnterShot(uint32_t previous);
    void UpdateShot(float dt);
    void EnterDelayBeforeEffect(uint32_t previous);
    void UpdateDelayBeforeEffect(float dt);
    void StartLifeTimer();
    void KillLifeTimer();
    void LeaveState();
    void HandleTimer(void* data);

    void EnvCollisionTimeDectection();
    void SeekTarget(float dt);
    void UpdateSlowMotionMaterial();
    void CheckPredictedHit(float dt);
    void CheckRaycastCollision();
    bool AcceptContact(bool object, GameObjHandle other);
    void FirstContact();
    void HandlePostPhysicCollision();
    void HandleKeyPhysicsHit(const KeyPhysicsHitMsg& message);
    void HandleFXPostCollisionMsg(GameObjHandle hit);
    void HandleFxPostEnvCollisionMsg(uint32_t kind);
    void HandleAoeHit(void* data);
    void ReenterFlight();
    bool IsInDelayState() const;
    void FollowUp();

    void DirectEffect(GameObjHandle hit, const BXVector3* direction);
    void AreaEffect(float radius);
    void StartImpactFX(GameObjHandle hit, const BXVector3* direction, const BXVector3* point);
    void PlayFX(GameObjHandle hit);
    void PlayWallFX(uint32_t kind);
    void PlayWallObject();

    BXVector3 Velocity() const;
    uint32_t ObjectMask() const;
    bool IsOffTarget(GameObjHandle hit) const;
    uint32_t FlightState() const;
    static uint32_t ClampSurface(uint32_t kind);

    SimpleProjectileData mData;
    BXVector3 mEnvNormal;
    BXVector3 mPreviousPos;
    // Stored by value, so it stays usable after the call that supplied a direction pointer has
    // returned.
    BXVector3 mDelayedVector;
    BXVector3 mContactPoint;
    PhysicPrimCollision_MsgData mObjContact{};
    PhysicPrimCollisionWithEnv_MsgData mEnvContact{};
    // Object and wall distances are kept apart so the two kinds of contact can be compared. With
    // an object at 2.0 and a wall at 3.5, nearest first means the object is dealt with first.
    float mfNearestObj = kfFar;
    float mfNearestEnv = kfFar;
    // Starts at all ones instead of 0, so frame 0 is not confused with "no contact yet".
    uint32_t muiFirstContactFrame = kNoFrame;
    GameObjHandle mhNotifyObject = kNoGameObjHandle;
    GameObjHandle mhTrail = kNoGameObjHandle;
    uint8_t mucFlags = 0;
    float mfCollisionRadius = 0.0f;
    float mfDelayTimer = 0.0f;
    float mfElapsed = 0.0f;
    float mfPredictedHitTime = 0.0f;
    uint32_t muiPredictedSurface = 0;
    GameObjHandle mhDelayedHit = kNoGameObjHandle;
    GameObjHandle mhDeflectObject = kNoGameObjHandle;
    AudioHandle muiFlightLoopSound = kInvalidAudioHandle;
    uint32_t muiSlowMotionMaterial = kNoName;
    float mfSlowMotionThreshold = 0.0f;
    GameObjHandle mahSurfaceFX[kSurfaceSlotCount];
    ResourceHandle mahSurfaceSounds[kSurfaceSlotCount];
    bool mbHitFound = false;
    // This launch's end has run (reset by every launch).
    bool mbEnded = false;
    // This launch's flight effects have been stopped (reset by every launch).
    bool mbFlightStopped = false;
    // Values of the record this object changes for itself (messages, the
    // extra delay of each launch), so copies of one template stay apart.
    float mfMass = 0.0f;
    // Read this member, not kArgSpeed, for the current setting: a speed message changes one
    // projectile and must not reach others built from the same record.
    float mfSpeed = 0.0f;
    float mfAreaRadius = 0.0f;
    float mfEffectDelay = 0.0f;
    bool mbPredictEnvCollision = false;
    // The running lifetime timer of this flight; kNoTimer when none.
    uint32_t muiLifeTimer = kNoTimer;
};

// Defined in the header because every file that calls it with a new type needs the body to
// instantiate it.
template <class T>
T SimpleProjectile::Arg(size_t offset, T fallback) const
{
    // T is normally deduced from the fallback, so the fallback's type decides how the bytes are
    // read. Arg(kArgSpeed, 0.0f) reads a float, but Arg(kArgSpeed, 0) reads the same bytes as an
    // int, and a stored 1.0 would come back as 1065353216.
    return Args().ReadField<T>(offset, fallback);
}

// The caller receives only a BaseObject pointer and needs no knowledge of the projectile type.
// Both uint32_t pointers are non-const, so the call can write a value through each.
BaseObject* GLInstanciateSimpleProjectile(const BaseArgs* args, uint32_t* first, uint32_t* second);
