// The orbit camera of the hero crawling along a wall-crawl spline. Its
// anchor and up reference are the frame of the wall; it ignores the camera
// stick unless the spline allows free look within angle limits, which it
// blends to; it turns by itself to look along the crawl; it can freeze its
// anchor and flip to look from the other side, swinging its point of
// interest forward or backward with the flip.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraWallCrawlSpline : public Camera3rd {
public:
    // From the spline object or the crawl: free-look flag (u32, read as a
    // byte), pitch limits 1 and 2, yaw limits 1 and 2 (degrees), blend time.
    static constexpr uint32_t kMsgLimits = 0xE4D0C104;
    // The facing wanted (byte): along the crawl (1) or turned about (0).
    static constexpr uint32_t kMsgFacing = 0x120B966E;
    // From the crawl: the hero moves (byte).
    static constexpr uint32_t kMsgIsMoving = 0x3FC77326;
    // Freeze the anchor where it is (byte).
    static constexpr uint32_t kMsgFreeze = 0x76EFF5AC;
    // Asked of the hero: the crawl normal and the crawl up (BXVector3 each,
    // in place).
    static constexpr uint32_t kMsgHeroCrawlNormal = 0x460F9E09;
    static constexpr uint32_t kMsgHeroCrawlUp = 0xED3906BB;

    // Args after the orbit camera's: the forward point-of-interest offset
    // used while turned about, and the time of a full point-of-interest swing.
    static constexpr size_t kArgBackwardPoiOffset = 352;
    static constexpr size_t kArgSwingTime = 356;

    // State bits.
    static constexpr uint8_t kStateFacing = 0x01;
    static constexpr uint8_t kStateFlipPending = 0x02;
    static constexpr uint8_t kStateRequestedFacing = 0x04;
    static constexpr uint8_t kStateMoving = 0x08;
    static constexpr uint8_t kStateFrozen = 0x10;
    static constexpr uint8_t kStateFreeLook = 0x20;
    static constexpr uint8_t kStatePointOfInterest = 0x40;

    // The limits before the first limits message, in the message's degrees.
    static constexpr float kDefaultPitchLimit1 = 5.0f;
    static constexpr float kDefaultPitchLimit2 = 60.0f;
    static constexpr float kDefaultYawLimit1 = -80.0f;
    static constexpr float kDefaultYawLimit2 = 80.0f;
    static constexpr float kDefaultBlendTime = 0.2f;
    // The limits close back from the full circle no faster than this after
    // a point of interest.
    static constexpr float kMinPoiBlendTime = 0.6f;

    // Limits in the roles of the orbit camera's: upper and lower pitch,
    // lower and upper yaw.
    struct Limits {
        float mfUpperPitch;
        float mfLowerPitch;
        float mfLowerYaw;
        float mfUpperYaw;
    };

    explicit CameraWallCrawlSpline(const BaseArgs* args);
    ~CameraWallCrawlSpline() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori) override;
    bool UpdateInput(float dt) override;
    void UpdateAutomaticRotationY(float dt) override;
    bool ComputeRefVectorForAutoRotationX(BXVector3& out) override;
    bool ClampAngleX() override;
    bool ClampAngleY() override;
    void ManageUpReference() override;

    // Blends the orbit camera's limits toward the target limits.
    void InterpolateParams(float dt);

    // What tests read back.
    uint8_t GetState() const { return muiState; }
    bool HasState(uint8_t bit) const { return (muiState & bit) != 0; }
    Limits GetLimits() const { return {mfUpperPitch, mfLowerPitch, mfLowerYaw, mfUpperYaw}; }
    const Limits& GetTargetLimits() const { return mTargetLimits; }
    float GetForwardPoiOffset() const { return mPoiOffset.z; }
    float GetSavedForwardPoiOffset() const { return mfSavedForwardPoi; }
    const BXVector3& GetAnchorPosition() const { return mAnchorPosition; }
    const BXMatrix3& GetAnchorFrame() const { return mAnchorFrame; }

private:
    void SetState(uint8_t bit, bool on);
    void SetLimits(const Limits& limits);
    void StartBlend(const Limits& start, float blendTime);
    void CaptureAnchor();
    void SwingPointOfInterest(float dt);
    float ArgFloat(size_t offset) const;

    uint8_t mbFreeLookFlag = 0;
    Limits mTargetLimits{};
    float mfLimitsBlendTime = kDefaultBlendTime;
    float mfLimitsBlendTimer = kDefaultBlendTime;
    // A blend runs from the start limits until it has landed on the target.
    uint8_t mbLimitsBlending = 0;
    Limits mStartLimits{};
    float mfSavedForwardPoi = 0.0f;
    BXVector3 mFrozenPos;
    BXMatrix3 mFrozenOri = BXMatrix3::sIdentity;
    // Infinite in every component: none yet.
    BXVector3 mSmoothedUp;
    uint8_t muiState = 0;
};

BaseObject* GLInstanciateCameraWallCrawlSpline(const BaseArgs* args, uint32_t* first, uint32_t* second);
