// A level camera that keeps its own place: it stays still, turns to look at
// its anchor, or keeps its orientation and follows the anchor at a fixed
// distance behind it along its own forward axis.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"

class CameraFix : public BaseCameraController {
public:
    enum Mode : uint32_t {
        kModeStill = 0,
        kModeLookAt = 1,
        kModeFollow = 2,
        // Does nothing: the camera stays as its object is.
        kModeNone = 3,
    };

    static constexpr size_t kArgMode = 108;
    static constexpr size_t kArgFollowDistance = 112;
    static constexpr size_t kArgWantedUp = 116;
    static constexpr size_t kArgTargetName = 128;
    static constexpr size_t kArgOffset = 132;
    static constexpr size_t kArgBoneName = 144;
    static constexpr size_t kArgStartFromOwnTransform = 148;
    static constexpr size_t kArgStartFromHolder = 152;

    static constexpr uint32_t kNoName = 0xFFFFFFFF;
    static constexpr uint32_t kNullName = 0;
    // Anchor and target := the object handle given.
    static constexpr uint32_t kMsgSetTarget = 0xEB33F70B;
    // The follow mode's collision pull-in recovers at this rate.
    static constexpr float kFollowCollisionRate = 2.0f;
    // A wanted up shorter than this (squared) falls back to world up.
    static constexpr float kWantedUpMinSquaredLength = 1e-6f;
    // A look direction this short counts as none.
    static constexpr float kLookMinLength = 1e-6f;

    explicit CameraFix(const BaseArgs* args);
    ~CameraFix() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;

    using BaseCameraController::HandlePhysicCollision;
    // The controller's collision handling, in the follow mode only.
    virtual bool HandlePhysicCollision(float dt, float rate, const BXVector3& from, BXVector3& to);
    void UpdateFixPosOri(float dt);

    // What tests read back.
    uint32_t GetMode() const { return muiMode; }
    GameObjHandle GetTarget() const { return mhTarget; }
    const BXVector3& GetWantedUp() const { return mWantedUp; }

private:
    void ReadOwnFrame();
    void PlaceOwnObject(const BXMatrix3& axes, const BXVector3* position) const;

    BXMatrix3 mOwnAxes;
    BXVector3 mOwnPos;
    BXVector3 mWantedUp;
    uint32_t muiMode = kModeNone;
    GameObjHandle mhTarget = kNoGameObjHandle;
    float mfFollowDistance = FLT_MAX;
    BXVector3 mOffset;
    uint32_t muiBone = kNoBone;
};

BaseObject* GLInstanciateCameraFix(const BaseArgs* args, uint32_t* first, uint32_t* second);
