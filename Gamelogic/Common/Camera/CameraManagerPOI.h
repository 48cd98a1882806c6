// The camera manager's point-of-interest module: keeps the registered
// points (one exclusive point and a list of ten) and, every frame, turns
// the active camera toward the current one with the point's own field of
// view. Camera-stick input gives the camera back to the player until the
// point's lock time has passed without such input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Camera/CameraManagerPOIDetails.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class CameraManagerPOI : public BaseModule {
public:
    static constexpr uint32_t kStateActive = 0;
    static constexpr uint32_t kStateCount = 1;
    static constexpr uint32_t kMaxPoints = 10;

    static constexpr uint32_t kMsgRegister = 0x809781BF;
    static constexpr uint32_t kMsgUnregister = 0xD4E76127;
    static constexpr uint32_t kMsgSectionReady = 0xBFAA4D9F;
    static constexpr uint32_t kMsgGetExclusive = 0xF5ACE461;
    static constexpr uint32_t kActionRegister = 0x89427B3B;
    static constexpr uint32_t kActionUnregister = 0xD6602EBF;
    static constexpr uint32_t kActionClear = 0xDB5FD70F;

    // Field-of-view priority of the points.
    static constexpr uint32_t kFovPriority = 10;

    // Fields of the registration record (PointOfInterest Args and the data
    // actions that carry the same layout).
    static constexpr size_t kFieldObject = 12;
    static constexpr size_t kFieldBone = 16;
    static constexpr size_t kFieldFov = 20;
    static constexpr size_t kFieldFovBlendIn = 24;
    static constexpr size_t kFieldFovBlendOut = 28;
    static constexpr size_t kFieldPanSpeed = 32;
    static constexpr size_t kFieldLockTime = 36;
    static constexpr size_t kFieldExclusive = 40;
    static constexpr size_t kFieldMaxDistance = 44;
    static constexpr size_t kFieldInstantLook = 48;
    static constexpr size_t kFieldVerticalFraming = 52;
    static constexpr size_t kFieldAdaptDistance = 56;
    static constexpr size_t kFieldHeightCurve = 60;
    static constexpr size_t kFieldKeepWhileSelector = 64;
    static constexpr size_t kFieldKeepInHeroStates = 68;
    static constexpr size_t kActionFieldObject = 12;

    // How the bone of a record is found.
    enum BoneLookup_e : uint8_t {
        // On the named object, or on the fallback when none is named.
        BONE_ON_POINT_OBJECT = 0,
        // Only on a named object that exists; kNoBone otherwise.
        BONE_ON_NAMED_OBJECT_ONLY = 1,
    };

    // Builds a point from a registration record: the object is the named
    // object, or fallback when none is named or it is not found.
    static CameraManagerPOIDetails ReadDetails(const BaseArgs& record, GameObjHandle fallback, BoneLookup_e lookup);

    // Delivers a message to the camera manager: at once, or posted for the
    // flush point being processed while logic objects are being built or
    // set up, or while logic runs outside the single-threaded part.
    static void DeliverToManager(uint32_t id, const void* data, uint32_t size);

    CameraManagerPOI();

    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void RegisterPOI(const CameraManagerPOIDetails& details);
    void UnregisterPOI(GameObjHandle object);
    void ResetPOIs();
    GameObjHandle GetExclusiveObject() const { return mExclusive.mhObject; }

    // What tests read back.
    const CameraManagerPOIDetails* GetCurrent() const;
    uint32_t GetCount() const { return muiCount; }
    const CameraManagerPOIDetails& GetEntry(uint32_t index) const { return maPoints[index]; }
    bool IsInstantLook() const { return mbInstantLook != 0; }
    float GetLockTimer() const { return mfLockTimer; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateCurrentPOI();
    bool IsEligible(const CameraManagerPOIDetails& point, const BXVector3& hero, float& bestDistanceSq) const;
    void StartInstantLook();
    float GetInstantLookAtAngle() const;
    void SetProperties(const CameraManagerPOIDetails& point);
    void ClearProperties();
    void ResetLock();
    void SendPan();
    bool GetPOIPos(BXVector3& out) const;
    void RemoveEntry(uint32_t index);

    float mfLockTimer = 0.0f;
    CameraManagerPOIDetails mExclusive;
    CameraManagerPOIDetails maPoints[kMaxPoints];
    uint32_t muiCount = 0;
    // The current point: a list index, kExclusiveCurrent or none (-1).
    static constexpr uint32_t kExclusiveCurrent = kMaxPoints;
    uint32_t muiCurrent = 0xFFFFFFFFu;
    uint8_t mbInstantLook = 0;
    BXVector3 mInstantLookPos;
    float mfInstantLookAngle = 0.0f;
    uint8_t mbLockReleased = 1;
    uint8_t mbPropertiesReleased = 1;
};
