// One shot of a hunter weapon: a copy of the weapon's template object,
// steered every frame through the phases its design lists (keep, orbit,
// fixed or homing), and ended by a cause the owning module reads back:
// predicted impact, collision, the hero in the blast, expiry or stall.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/ProjectileArgs.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Projectile {
public:
    static constexpr uint16_t kFlagImpact = 0x1;
    static constexpr uint16_t kFlagCause2 = 0x2;
    static constexpr uint16_t kFlagCause4 = 0x4;
    static constexpr uint16_t kFlagBlast = 0x8;
    static constexpr uint16_t kFlagExpired = 0x10;
    static constexpr uint16_t kFlagStalled = 0x20;
    static constexpr uint16_t kFlagLocked = 0x40;
    static constexpr uint16_t kFlagActive = 0x80;
    static constexpr uint16_t kFlagTargetLocked = 0x100;
    static constexpr uint16_t kFlagCollided = 0x200;
    static constexpr uint16_t kFlagCorkscrew = 0x400;
    static constexpr uint16_t kFlagHeroInside = 0x800;
    static constexpr uint16_t kFlagNoNearTarget = 0x1000;

    static constexpr uint32_t kOwnFrame = 255;
    // The hero bone the weapons aim at.
    static constexpr uint32_t kHeroAimBone = 0x0FEA0ACF;
    static constexpr uint32_t kNoPhase = 0xFFFFFFFFu;
    // Every render camera.
    static constexpr uint32_t kRenderAllCameras = 15;
    static constexpr uint32_t kRenderNone = 0;
    // A shot becomes able to stall after this long in flight.
    static constexpr float kfStallGrace = 0.1f;
    static constexpr float kfMuzzleHeight = 2.0f;
    static constexpr float kfExpireMin = 0.1f;
    static constexpr float kfExpireSpread = 1.9f;
    static constexpr float kfCosFoVHalfAngle = 0.64278764f; // cos 50 degrees

    using Settings = ParamDescBlocks::ProjectileLogicSettingsArgs;
    using Design = ParamDescBlocks::ProjectileDesignSettingsArgs;
    using Phase = ParamDescBlocks::ProjectilePhaseArgs;
    using PhaseList = GLArgArray<int>;

    Projectile();

    void Initialize(GameObjHandle source, const Settings* settings);
    bool Launch(const BXVector3& position, const BXVector3& direction, const Design* design, const PhaseList* phases);
    bool Update(float dt);
    void SetNextPhase(uint32_t index, const PhaseList* phases);
    void SetTarget(GameObjHandle target, uint32_t bone, bool lock);
    BXVector3 GetTargetPos() const;
    void Deactivate();
    bool IsInCamera(float limit) const;
    void UpdateVisualPos(const BXVector3& direction, const BXVector3& position) const;

    // Shows (trails running, every camera) or hides (trails paused, no
    // camera) the shot's object.
    void SetVisible(bool visible) const;
    // A flying shot ends within 0.1 to 2.0 s (one draw).
    void ExpireSoon();
    // Where the owning hunter's weapons fire from: above its position.
    static BXVector3 GetMuzzlePos();
    // The world position of the hero's aim bone; the hero's own position
    // when its model has no such bone.
    static BXVector3 GetHeroAimPos();

    // Steering, exposed for the module and its tests.
    void ConstraintRotation(float dt, BXVector3& wanted, float distance) const;

    GameObjHandle GetObject() const { return mhObject; }
    uint16_t GetFlags() const { return muiFlags; }
    void AddFlags(uint16_t flags) { muiFlags |= flags; }
    void ClearFlags(uint16_t flags) { muiFlags &= static_cast<uint16_t>(~flags); }
    bool IsActive() const { return (muiFlags & kFlagActive) != 0; }
    GameObjHandle GetHitObject() const { return mhHitObject; }
    GameObjHandle GetTarget() const { return mhTarget; }
    const Design* GetDesign() const { return mpDesign; }
    BXVector3 GetPosition() const;
    float GetSpeed() const { return mfSpeed; }
    void SetSpeed(float speed) { mfSpeed = speed; }
    float GetFlightTime() const { return mfFlightTime; }
    float GetLifetime() const;
    float GetImpactTime() const { return mfImpactTime; }
    uint32_t GetPhaseIndex() const { return muiPhaseIndex; }
    const Phase* GetPhase() const { return mpPhase; }
    float GetBaseSpeed() const { return mfBaseSpeed; }
    float GetTurnRate() const { return mfTurnRate; }
    float GetOrbitRadius() const { return mfOrbitRadius; }
    float GetSpiralAngle() const { return mfSpiralAngle; }
    void SetPlaneNormal(const BXVector3& normal) { mPlaneNormal = normal; }

    // The hero's position for every shot, written by the modules before
    // they update their shots.
    static inline BXVector3 smvVantorPos;

private:
    void FireList(uint32_t offset) const;
    void UpdateHeroRadius(const BXVector3& position);
    void UpdateTargetData(float dt, const BXVector3& position, const BXVector3& front);
    void MoveRotateAroundTarget(BXVector3& wanted, const BXVector3& position, const BXVector3& front) const;
    void MoveToTarget(float dt, BXVector3& wanted, const BXVector3& position);
    void ConstraintSpeed(float dt);
    float StartSpeed() const;
    bool CheckCollisions(BXVector3& position, const BXVector3& step);
    bool CheckNearTargetExplosion(BXVector3& position, const BXVector3& step) const;
    // The hero within the blast radius of the step segment: the shot ends
    // at the segment's point nearest to the hero, with the blast cause.
    void CheckVNInShockWaveRadius(const BXVector3& start, const BXVector3& step, BXVector3& position);
    float Curve(ResourceHandle curve, float x) const;
    float DesignField(uint32_t offset, float fallback) const;
    float PhaseField(uint32_t offset, float fallback) const;
    uint32_t PhaseWord(uint32_t offset, uint32_t fallback) const;
    BXVector3 PhaseVector(uint32_t offset) const;

    GameObjHandle mhObject = kNoGameObjHandle;
    uint16_t muiFlags = 0;
    const Settings* mpSettings = nullptr;
    const Design* mpDesign = nullptr;
    BXVector3 mTargetPos;
    float mfFlightTime = 0.0f;
    float mfImpactTime = 0.0f;
    float mfClosingSpeed = 0.0f;
    float mfDistance = 0.0f;
    float mfSpeed = 0.0f;
    float mfBaseSpeed = 0.0f;
    float mfTurnRate = 0.0f;
    BXVector3 mPreviousTargetPos;
    BXVector3 mTargetVelocity;
    ResourceHandle mhSpeedByDistance = kNoResourceHandle;
    ResourceHandle mhSpeedByClosing = kNoResourceHandle;
    ResourceHandle mhTurnByDistance = kNoResourceHandle;
    ResourceHandle mhTurnByHeight = kNoResourceHandle;
    const Phase* mpPhase = nullptr;
    uint32_t muiPhaseIndex = 0;
    const PhaseList* mpPhaseList = nullptr;
    float mfPhaseTime = 0.0f;
    GameObjHandle mhTarget = kNoGameObjHandle;
    uint32_t muiTargetBone = kOwnFrame;
    float mfOrbitRadius = 0.0f;
    GameObjHandle mhHitObject = kNoGameObjHandle;
    float mfSpiralAngle = 0.0f;
    BXVector3 mPlaneNormal;
};
