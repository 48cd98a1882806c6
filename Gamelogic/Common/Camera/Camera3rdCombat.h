// The combat camera: an orbit camera that frames the hero with the enemies
// around him. It pulls back and lowers itself when visible enemies crowd
// about the hero, flattens its rest pitch as the fight spreads out, slides
// to the combat side offset, smooths the hero's jerky combat motion out of
// its anchor, may turn toward a focus point of the fight, honours framing
// overrides of attacks, tilts at walls and leaves when no enemy has been
// worth framing for a second.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Main/Math/FIRFilter.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

// A framing request of an attack: each float at kNone is not overridden.
// The payload is 21 bytes: five floats, then the priority byte.
struct CombatFramingOverride {
    static constexpr float kNone = FLT_MAX;
    // Priority of "no override held"; a request needs at least the held one.
    static constexpr uint8_t kNoPriority = 2;
    static constexpr size_t kPayloadSize = 21;

    float mfHeight = kNone;
    float mfDistance = kNone;
    // Radians.
    float mfPitch = kNone;
    float mfDistanceSpeed = kNone;
    float mfHeightSpeed = kNone;
    uint8_t muiPriority = kNoPriority;
};

class Camera3rdCombat : public Camera3rd {
public:
    static constexpr float skfEnemyRadius = 20.0f;
    static constexpr float skfFocusPtMinDist = 1.0f;
    static constexpr float skfPitchAdjustDist = 15.0f;
    static constexpr float skfBBoxMinRadius = 1.0f;
    static constexpr float skfDistFromBBoxMin = 5.0f;
    static constexpr float skfZoomPitchMin = -0.6108652f;
    static constexpr float skfZoomPitchMax = -0.0f;
    static constexpr uint32_t suiAveragePosWeight = 1;
    static constexpr uint32_t suiAttackingEnemyWeight = 0;
    static constexpr uint32_t suiAttackedEnemyWeight = 0;

    // The combat camera's own Args fields.
    static constexpr size_t kArgMovingDistanceSpeed = 356;
    static constexpr size_t kArgReassessPeriod = 364;
    static constexpr size_t kArgStandingMinimalChange = 376;
    static constexpr size_t kArgCombatSideOffset = 396;
    static constexpr size_t kArgSideOffsetBlendTime = 400;
    static constexpr size_t kArgStandingDistanceSpeed = 412;
    static constexpr size_t kArgCurves = 420; // four curve names
    static constexpr size_t kCurveCount = 4;
    static constexpr size_t kArgMovingMinimalChange = 436;
    static constexpr size_t kArgAnchorFollowsCombat = 440;
    static constexpr size_t kArgRecentreHoldTime = 452;

    // Messages.
    static constexpr uint32_t kMsgCombatBegins = 0x7B30F30B;
    static constexpr uint32_t kMsgCombatEnds = 0x7BD4970A;
    static constexpr uint32_t kMsgHasEnemyToFrame = 0x31D1CBCC;
    static constexpr uint32_t kMsgGetFocusPan = 0x2EFCCD9C;
    static constexpr uint32_t kMsgEnableFocusRotation = 0x0B247FC6;
    static constexpr uint32_t kMsgSetHeightMode = 0x35080F24;
    static constexpr uint32_t kMsgSetForce = 0xFA4FAEA2;
    static constexpr uint32_t kMsgFramingOverride = 0xBFFC4B83;
    static constexpr uint32_t kMsgWithdrawFramingOverride = 0xBB40036E;
    // Asked of the hero: its main module type (preset 49), whether its
    // combat is in its state 5 (byte), the enemy it attacks (preset -1).
    static constexpr uint32_t kMsgHeroModuleType = 0x6AFE8D59;
    static constexpr uint32_t kModuleTypePreset = 49;
    static constexpr uint32_t kModuleTypeCombat = 11;
    static constexpr uint32_t kModuleTypeHurt = 12;
    // Above this module type the camera does not turn behind the hero.
    static constexpr uint32_t kModuleTypeMaxAutoYaw = 1;
    static constexpr uint32_t kMsgHeroCombatState5 = 0x2B527BEF;
    static constexpr uint32_t kMsgHeroAttackTarget = 0x9F46FFB0;
    // Asked of an enemy: 0 in a melee attack, 1 in a ranged one, 2 other.
    static constexpr uint32_t kMsgEnemyAttackKind = 0xF7F9F26B;
    static constexpr uint32_t kEnemyMeleeAttack = 0;
    static constexpr uint32_t kEnemyOther = 2;

    // The line-of-sight timer of the camera's object.
    static constexpr uint32_t kLoSTimerId = 0x105A7C3B;
    static constexpr float kLoSInterval = 1.0f;
    static constexpr uint32_t kLoSBuckets = 31;
    static constexpr uint32_t kLoSNodes = 64;
    static constexpr uint32_t kAnchorTaps = 16;

    using LoSMap = StaticHashMap<bool, kLoSBuckets, kLoSNodes>;

    explicit Camera3rdCombat(const BaseArgs* args);
    ~Camera3rdCombat() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    void GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori) override;
    void UpdateAutomaticRotationY(float dt) override;
    bool ComputeRefVectorForAutoRotationX(BXVector3& out) override;
    using Camera3rd::HandlePhysicCollision;
    bool HandlePhysicCollision(float dt, PSRayIntersectionOut* out) override;
    float GetVariableHeight(float pitchFraction) override;
    void GetRaycastPos(BXVector3& out) override;

    void RefreshLoS();
    bool CheckForLoS(const BXVector3& hero, GameObjHandle enemy) const;
    void UpdateOffset(float dt);
    void UpdateFocusPt(float dt);
    void UpdateZoomSpeed();
    void UpdateDynamicZoom(float dt);
    void EnableFocusPtRotation(bool on, float speed);
    BXVector3 GetFocusPtOnAttackedEnemy(GameObjHandle target, const BXVector3& hero, const BXVector3& heroRight,
                                        const BXVector3& heroForward, const BXVector3& average, uint32_t count) const;
    // Null outputs are skipped; outputs not given stay as they are.
    void GetWantedCameraDistanceAndPitch(float* distance, float* pitch, float* height);

    // What tests read back.
    uint32_t GetEnemyCount() const { return muiEnemyCount; }
    uint32_t GetLoSCount() const { return mLoS.GetCount(); }
    // The stored answer; an enemy without an entry is not in sight.
    bool IsInSight(GameObjHandle enemy);
    uint32_t GetLoSTimer() const { return muiLoSTimer; }
    float GetAnchorBlend() const { return mfAnchorBlend; }
    const BXVector3& GetFilteredAnchor() const { return mFilteredAnchor; }
    float GetRecentreHoldTimer() const { return mfRecentreHoldTimer; }
    float GetReassessTimer() const { return mfReassessTimer; }
    float GetNoEnemyTimer() const { return mfNoEnemyTimer; }
    const BXVector3& GetFocusPoint() const { return mFocusPoint; }
    bool IsFocusRotationOn() const { return mbFocusRotation != 0; }
    bool IsFocusPanOn() const { return mbFocusPan != 0; }
    float GetFocusPanSpeed() const { return mfFocusPanSpeed; }
    bool IsHeightMode() const { return mbHeightMode != 0; }
    bool IsForced() const { return mbForce != 0; }
    const CombatFramingOverride& GetOverride() const { return mOverride; }
    float GetRestPitch() const { return mfRestPitch; }

private:
    static bool HasFocusPoint(const BXVector3& point) { return point.IsValid(); }
    // The hero's main module type, asked each time.
    static uint32_t HeroModuleType();
    void SetFocusPan(bool on);
    void TakeOverride(const void* data);
    void WithdrawOverride(const void* data);
    float Arg(size_t offset) const;

    uint32_t muiEnemyCount = 0;
    LoSMap mLoS;
    // 0: none.
    uint32_t muiLoSTimer = 0;
    FIRFilter<BXVector3, kAnchorTaps> mAnchorFilter;
    BXVector3 mFilteredAnchor;
    float mfAnchorBlend = 0.0f;
    float mfRecentreHoldTimer = 0.0f;
    float mfReassessTimer = 0.0f;
    float mfNoEnemyTimer = 0.0f;
    // -FLT_MAX until taken after entry.
    float mfStartSideOffset = -FLT_MAX;
    float mfSideOffsetElapsed = 0.0f;
    BXVector3 mFocusPoint = BXVector3::sInvalid;
    uint8_t mbFocusRotation = 0;
    uint8_t mbFocusPan = 0;
    float mfFocusPanSpeed = 0.0f;
    uint8_t mbHeightMode = 0;
    uint8_t mbForce = 0;
    CombatFramingOverride mOverride;
    ResourceHandle mahCurves[kCurveCount] = {kNoResourceHandle, kNoResourceHandle, kNoResourceHandle,
                                             kNoResourceHandle};
};

BaseObject* GLInstanciateCamera3rdCombat(const BaseArgs* args, uint32_t* first, uint32_t* second);
