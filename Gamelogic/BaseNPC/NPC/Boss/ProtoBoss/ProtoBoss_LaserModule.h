// The prototype boss's sweeping laser: on the boss's order it charges, then
// fires a beam from its cannon bone toward a point that chases the hero
// along a direction chosen before the shot. A physics ray decides where the
// beam really ends; what the ray meets is hurt every frame, objects in a
// sphere at the beam's end once per shot. Touching the hero ends the shot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BossModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

class ProtoBoss;
struct PhysicSphereCast_MsgData;
struct PSRayIntersectionOut;

namespace ParamDescBlocks {

struct Destroyer01LaserSettingsArgs : BaseArgs {
    static constexpr size_t kChargeActions = 0x0c;
    static constexpr size_t kFireActions = 0x10;
    static constexpr size_t kVehicleHitActions = 0x14;
    static constexpr size_t kWallBeginActions = 0x18;
    static constexpr size_t kGroundBeginActions = 0x1c;
    static constexpr size_t kGroundEndActions = 0x38;
    static constexpr size_t kWallEndActions = 0x3c;
    static constexpr size_t kBeamTemplate = 0x40;
    static constexpr size_t kBeamStartBone = 0x44;
    static constexpr size_t kBeamEndBone = 0x48;
    static constexpr size_t kHeroHitActions = 0x4c;
};

} // namespace ParamDescBlocks

class ProtoBoss_LaserModule : public BossModule {
public:
    using SettingsArgs = ParamDescBlocks::Destroyer01LaserSettingsArgs;

    enum State_e : uint32_t {
        STATE_ENABLED = 0,
        STATE_IDLE = 1,
        STATE_CHARGING = 2,
        STATE_FIRING = 4,
        STATE_COUNT = 5
    };

    enum LaserContactType_e : uint8_t { CONTACT_GROUND = 0, CONTACT_WALL = 1, CONTACT_NONE = 2 };

    // The boss's level records and their fields.
    static constexpr size_t kBossArgLevels = 0x70;
    static constexpr size_t kLevelChargeTime = 0x0c;
    static constexpr size_t kLevelFiringTime = 0x10;
    static constexpr size_t kLevelDamage = 0x18;
    static constexpr size_t kLevelHitType = 0x1c;
    static constexpr size_t kLevelRumble = 0x20;
    static constexpr size_t kLevelAimSpeedCurve = 0x24;
    static constexpr size_t kLevelLengthCurve = 0x28;
    static constexpr size_t kLevelSphereRadius = 0x2c;
    static constexpr size_t kLevelSphereHit = 0x30;
    static constexpr uint32_t kLevelSize = 0x34;

    static constexpr uint32_t kActionSetLevel = 0xB69E9BAA;
    static constexpr size_t kActionLevels = 0x0c;
    static constexpr uint32_t kMsgShotStarted = 0x60E5E4FA;
    static constexpr uint32_t kSphereCastTag = 0x3B53D259;
    static constexpr uint32_t kMsgExplode = 0x6B36D297;
    static constexpr uint32_t kHeroAimBoneName = 0x0FEA0ACF;
    static constexpr uint32_t kOriginBoneName = 0x72ADDC9B;
    static constexpr uint32_t kVehicleGroupId = 39;
    static constexpr uint32_t kHitSetBuckets = 107;
    static constexpr uint32_t kHitSetNodes = 100;
    static constexpr uint8_t kFlagGroundTouched = 0x02;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    ProtoBoss_LaserModule();
    ~ProtoBoss_LaserModule() override;

    // The boss whose aiming cone clamps the beam.
    void BindBoss(const ProtoBoss* boss) { mpBoss = boss; }
    // False when the boss has no level record: the laser is not to be used.
    bool SetParams(const SettingsArgs& settings);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetState(uint32_t state) { SetNextState(state, 0); }
    uint32_t GetState() const { return GetCurrentState(0); }

    // What the boss's neck follows while the laser runs.
    const BXVector3& GetBeamOrigin() const { return mOrigin; }
    const BXVector3& GetBeamEnd() const { return mEnd; }
    const BXVector3& GetAimDirection() const { return mAimDirection; }
    const BXVector3& GetAimPoint() const { return mAimPoint; }
    float GetBeamLength() const { return mfBeamLength; }
    LaserContactType_e GetContactType() const { return mContactType; }
    uint8_t GetModuleFlags() const { return muiFlags; }
    uint32_t GetLevelIndex() const { return muiLevelIndex; }
    float GetTimer() const { return mfTimer; }
    GameObjHandle GetBeam() const { return mhBeam; }
    uint32_t GetHitSetCount() const { return mHitSet.GetCount(); }

private:
    void PreUpdateEnabled(float dt);
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void EnterCharging(uint32_t previous);
    void UpdateCharging(float dt);
    void EnterFiring(uint32_t previous);
    void UpdateFiring(float dt);
    void ExitFiring(uint32_t next);
    void PostPhysicUpdateFiring(float dt);

    void TakeLevel();
    uint32_t LevelCount() const;
    float LevelFloat(size_t offset) const;
    uint32_t LevelWord(size_t offset) const;
    BXVector3 HeroAimPos() const;
    void RayCast();
    void UpdateContact(const PSRayIntersectionOut& hit);
    void SetContactType(LaserContactType_e type);
    void CastEndSphere() const;
    void SpreadLaserDamage(GameObjHandle object);
    void HandleSphereHit(const PhysicSphereCast_MsgData& hit);
    void UpdateLaserBones() const;
    void FireActions(size_t field, GameObjHandle sender = kNoGameObjHandle) const;

    float mfTimer = 0.0f;
    GameObjHandle mhBeam = kNoGameObjHandle;
    uint32_t muiBeamStartBone = 0;
    uint32_t muiBeamEndBone = 0;
    uint8_t muiFlags = 0;
    BXVector3 mOrigin;
    BXVector3 mEnd;
    LaserContactType_e mContactType = CONTACT_NONE;
    uint32_t muiHeroAimBone = 0;
    float mfFiringTime = 0.0f;
    float mfAimSpeed = 0.0f;
    float mfBeamLength = 0.0f;
    BXVector3 mAimPoint;
    BXVector3 mAimDirection{0.0f, 0.0f, 1.0f};
    ResourceHandle mhAimSpeedCurve = kNoResourceHandle;
    ResourceHandle mhLengthCurve = kNoResourceHandle;
    // The objects the end sphere already hurt in this shot.
    StaticHashMap<uint8_t, kHitSetBuckets, kHitSetNodes> mHitSet;
    const SettingsArgs* mpSettings = nullptr;
    uint32_t muiLevelIndex = 0;
    const BaseArgs* mpLevel = nullptr;
    const ProtoBoss* mpBoss = nullptr;
    uint32_t muiOriginBone = 0;
    float mfFrameStep = 0.0f;
};
