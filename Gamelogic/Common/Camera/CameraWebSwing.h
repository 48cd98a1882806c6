// The hero's cameras while he swings on a web line. The rubber band is an
// orbit camera whose distance stretches along a curve while the hero moves
// and relaxes back to rest. The web-swing camera adds a roll toward the
// steered side, a rest pitch that follows the vertical speed, a swing-out
// push back, a distance other objects may add, a height that follows the
// vertical speed and a wide, shaking view while falling from a swing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Main/Math/CurveInterpolationHelper.h"

// Turns elapsed time into mDistance through a curve and leaves the rest of the orbit to Camera3rd.
// ResetBand or a new activation restarts the stretch.
class CameraRubberBand : public Camera3rd {
public:
    // Byte offsets into the argument block, as given to ReadField. They must match its layout.
    static constexpr size_t kArgStretchedDistance = 352;
    static constexpr size_t kArgBandTime = 356;
    static constexpr size_t kArgBandCurve = 360;

    explicit CameraRubberBand(const BaseArgs* args);
    ~CameraRubberBand() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;

    // Also called directly by CameraWebSwing, which has to add its offsets between this step and
    // the base update.
    void UpdateRubberBand(float dt);

    // What tests read back.
    bool IsLatched() const { return mbLatched != 0; }
    float GetElapsed() const { return mfElapsed; }
    ResourceHandle GetBandCurve() const { return mhBandCurve; }

protected:
    void ResetBand();

    ResourceHandle mhBandCurve = kNoResourceHandle;
    // Set once the curve falls; from then on the distance is measured from mfFallingStart, even if
    // the curve rises again, until a reset or a new activation.
    uint8_t mbLatched = 0;
    float mfRisingStart = 0.0f;
    float mfFallingStart = 0.0f;
    // Grows only while the anchor moves and is not capped; the curve lookup caps the progress at
    // 1.
    float mfElapsed = 0.0f;
};

// Three steps build mDistance in turn, the band, the swing-out offset and the extra distance, so
// UpdateActive runs them in that order before the base camera.
class CameraWebSwing : public CameraRubberBand {
public:
    enum PitchStates_e : uint8_t {
        PITCH_NORMAL = 0,
        PITCH_FALLING = 1,
        PITCH_SWING_OUT = 2,
        // A value no request uses, so the first SetPitchState after UpdateInfo takes effect.
        PITCH_NONE = 3,
    };

    static constexpr size_t kArgRestingTilt = 364;
    static constexpr size_t kArgRisingHeight = 376;
    static constexpr size_t kArgFallingHeight = 380;
    static constexpr size_t kArgSteeredTilt = 384;
    static constexpr size_t kArgTiltCurve = 388;
    static constexpr size_t kArgTiltReleaseTime = 396;
    static constexpr size_t kArgPitchCurve = 400;
    static constexpr size_t kArgFallingPitchTime = 404;
    static constexpr size_t kArgNormalPitchTime = 408;
    static constexpr size_t kArgFallingRestPitch = 412;
    static constexpr size_t kArgNormalRestPitch = 416;
    static constexpr size_t kArgSwingOutOffset = 424;
    static constexpr size_t kArgSwingOutTime = 428;
    static constexpr size_t kArgSwingOutReleaseTime = 432;
    static constexpr size_t kArgSwingOutReleaseSpeed = 436;

    // Flags.
    static constexpr uint8_t kFlagTiltOn = 0x1;
    // Side of the resting tilt; toggled at each tilt-on message and overwritten by a strong enough
    // sideways push while tilting.
    static constexpr uint8_t kFlagTiltPositive = 0x2;
    static constexpr uint8_t kFlagSwingOutPitch = 0x4;
    // Cleared by its message, by a zoom-out, or by AdjustSwingOutDist once the hero's vertical
    // speed is below the release speed.
    static constexpr uint8_t kFlagSwingOutDistance = 0x8;

    // Messages (each bool one byte).
    static constexpr uint32_t kMsgZoomFOVOut = 0xEBA79DCA;
    static constexpr uint32_t kMsgTilt = 0x2AAA6442;
    static constexpr uint32_t kMsgSwingOutDistance = 0x87166847;
    static constexpr uint32_t kMsgSwingOutPitch = 0xC3EF30E0;

    static constexpr float skfSwingOutPitchDown = 85.0f; // degrees
    // Radians: 90 degrees.
    static constexpr float skfSwingOutFOV = 1.5707964f;
    // Radians: 55 degrees.
    static constexpr float skfMinFOV = 0.9599311f;
    static const float skfInputAngleThresholdMin;
    static const float skfInputAngleThresholdMax;

    explicit CameraWebSwing(const BaseArgs* args);
    ~CameraWebSwing() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    bool ComputeRefVectorForAutoRotationX(BXVector3& out) override;

    void ZoomFOVOut(bool zoom);
    // Does nothing if the state is already current; immediate asks for a zero-length change.
    void SetPitchState(PitchStates_e state, bool immediate);
    void AdjustHeight(float dt);
    void AdjustMaxPitch(float dt);
    void AdjustTiltAngle(float dt);
    void AdjustJITDistance(float dt);
    void AdjustSwingOutDist(float dt);
    void AdjustFOV(float dt);

    // What tests read back.
    float GetTiltAngle() const { return mfTiltAngle; }
    uint8_t GetSwingFlags() const { return muiSwingFlags; }
    PitchStates_e GetPitchState() const { return mePitchState; }
    float GetSwingOutOffset() const { return mfSwingOutOffset; }
    bool IsZoomedOut() const { return mbZoomedOut != 0; }
    const DistanceInfo& GetExtraDistance() const { return mExtraDistance; }
    float GetRestPitch() const { return mfRestPitch; }
    float GetLowerPitch() const { return mfLowerPitch; }
    float GetYawGain() const { return mfYawGain; }

private:
    float ArgF(size_t offset) const;
    float ArgDeg(size_t offset) const;
    ResourceHandle FindCurve(size_t offset) const;
    static float HeroVerticalSpeed();

    // Cached by UpdateInfo; null until then, which makes ArgF return 0.
    const BaseArgs* mpArgs = nullptr;
    CurveInterpolationHelper mTiltInterpolation;
    // The applied roll in radians; it trails mTiltInterpolation at a limited rate.
    float mfTiltAngle = 0.0f;
    // Not cleared on activation, so requests made earlier still count.
    uint8_t muiSwingFlags = 0;
    CurveInterpolationHelper mPitchInterpolation;
    CurveInterpolationHelper mSwingOutInterpolation;
    float mfSwingOutOffset = 0.0f;
    PitchStates_e mePitchState = PITCH_NONE;
    // Tells ZoomFOVOut(false) whether there is a lens request and shake to withdraw; it also fixes
    // the target height and enables AdjustFOV.
    uint8_t mbZoomedOut = 0;
    DistanceInfo mExtraDistance;
};

BaseObject* GLInstanciateCameraRubberBand(const BaseArgs* args, uint32_t* first, uint32_t* second);
BaseObject* GLInstanciateCameraWebSwing(const BaseArgs* args, uint32_t* first, uint32_t* second);
