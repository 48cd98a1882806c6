// A level camera that frames the hero against a focus object with authored
// key placements. Keys live in the key plane (the vertical plane through
// the focus object and the hero); each update finds the hero's point in
// that plane and takes the key, or blend of keys, the key data gives there.
// Placements are relative to the hero in the target frame (looking from the
// focus object toward the hero), whose heading turns at a bounded speed.
// While the player holds the camera stick it steps aside or hands the view
// over to a named delegate camera.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/CameraKeySet.h"

class CameraFocusAdvance : public BaseCameraController {
public:
    static constexpr size_t kArgFocusObject = 108;
    static constexpr size_t kArgKeyData = 112;
    static constexpr size_t kArgStickThreshold = 116;
    static constexpr size_t kArgDelegate = 120;
    static constexpr size_t kArgQuietTime = 124;

    // Focus object := the handle given.
    static constexpr uint32_t kMsgSetFocusObject = 0x2945086D;
    // Posted to itself every update: runs the delegation check.
    static constexpr uint32_t kMsgCheckDelegate = 0xC6C5DF5D;

    // The key-plane heading turns at most this fast (radians per second).
    static constexpr float kMaxHeadingSpeed = 3.1415927f;
    // Below this horizontal length the hero is straight above or below.
    static constexpr float kMinHorizontalLength = 0.001f;
    static constexpr float kMinLength = 1e-6f;
    // The collision ray starts this far above the hero.
    static constexpr float kCollisionFromHeight = 1.0f;
    static constexpr float kCollisionRate = 2.0f;
    // Delegation timer after a hand-over: none again until reactivated.
    static constexpr float kHandedOver = -FLT_MAX;

    explicit CameraFocusAdvance(const BaseArgs* args);
    ~CameraFocusAdvance() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void OnUnregistered() override;

    void UpdateTargetOri(float dt);
    BXVector2 Get2DKeyPos(const BXVector3& p) const;
    void SetCameraPos(const BXVector3& keyPosition);
    void SetCameraLook(const BXMatrix3& keyOrientation);
    // True when it stepped aside or handed over.
    bool CheckDelegateKickInConditions(float dt);

    // What tests read back and feed.
    CameraKeySet& GetKeys() { return mKeys; }
    const BXMatrix3& GetTargetOri() const { return mTargetOri; }
    const BXVector3& GetKeyPlaneDir() const { return mKeyPlaneDir; }
    GameObjHandle GetFocusObject() const { return mhFocusObject; }
    float GetDelegateTimer() const { return mfDelegateTimer; }
    GameObjHandle GetDelegate() const { return mhDelegate; }

private:
    void TakeKey(const CameraKeySet::CameraKey& key);
    BXVector3 FocusPos() const;
    BXVector3 HeroPos() const;

    GameObjHandle mhFocusObject = kNoGameObjHandle;
    BXVector3 mVerticalAxis;
    BXVector3 mKeyPlaneDir;
    BXMatrix3 mTargetOri;
    CameraKeySet mKeys;
    float mfStickThreshold = 0.0f;
    float mfQuietTime = 0.0f;
    float mfDelegateTimer = 0.0f;
    GameObjHandle mhDelegate = kNoGameObjHandle;
    uint32_t muiPriority;
    uint32_t muiLayer;
};

BaseObject* GLInstanciateCameraFocusAdvance(const BaseArgs* args, uint32_t* first, uint32_t* second);
