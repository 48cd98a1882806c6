// The hero's everyday camera on the ground: an orbit camera whose distance,
// height and side offset follow one of four framings chosen from what the
// hero does (default, alternate while running, in combat and after a
// landing, landing, dodge). A landing holds its framing for a second and
// then blends to the alternate one. The point of interest is smoothed and
// raised in combat; the automatic yaw follows a 32-frame smoothed history of
// the hero's motion and only while the player steers him sideways.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Main/Math/FIRFilter.h"
#include "Gamelogic/Main/Math/MathConstants.h"

class CameraGround : public Camera3rd {
public:
    enum Mode : uint8_t {
        kModeLand = 0,
        kModeGround = 1,
    };

    // Distance, height and side offset of a framing.
    struct Framing {
        float mfDistance = 0.0f;
        float mfHeight = 0.0f;
        float mfSide = 0.0f;
    };

    // The ground camera's own Args fields (the alternate framing doubles as
    // the combat framing).
    static constexpr size_t kArgAlternateDistance = 352;
    static constexpr size_t kArgAlternateHeight = 356;
    static constexpr size_t kArgAlternateSide = 360;
    static constexpr size_t kArgDefaultRate = 364;
    static constexpr size_t kArgAfterRunHold = 368;
    static constexpr size_t kArgLandingPitch = 372;
    static constexpr size_t kArgAlternateRate = 376;
    static constexpr size_t kArgLandingDistance = 380;
    static constexpr size_t kArgLandingHeight = 384;
    static constexpr size_t kArgLandingSide = 388;

    // Messages from the hero.
    static constexpr uint32_t kMsgLand = 0x9E95386C;
    static constexpr uint32_t kMsgCombatFraming = 0x1D099AB5;
    static constexpr uint32_t kMsgDodge = 0x40D5FA98;
    static constexpr uint32_t kMsgRotateInputReference = 0xAD461DDA;
    // Asked of the hero: its main module's alternate state, preset 8.
    static constexpr uint32_t kMsgGetAlternateState = 0x9763B1AF;
    static constexpr uint32_t kAlternateStatePreset = 8;
    // Movement state (and alternate state) of a running hero.
    static constexpr uint32_t kStateRunning = 3;

    // The dodge framing and the rate it is approached at.
    static constexpr Framing kDodgeFraming{3.0f, -0.3f, 0.6f};
    static constexpr float kDodgeRate = 1.8f;
    // A landing holds for this long, then blends for as long again.
    static constexpr float kLandingHoldTime = 1.0f;
    static constexpr float kLandingBlendTime = 1.0f;
    // Point-of-interest height in combat framing, and how fast the point of
    // interest follows (fraction per second).
    static constexpr float kCombatPoiHeight = 1.3f;
    static constexpr float kPoiFollowRate = 5.0f;
    // The steered side offset follows this gain; the move stick counts as
    // pushed sideways past this value.
    static constexpr float kSteerGain = 4.0f;
    static constexpr float kSteerMinimalX = 0.3f;
    // A move stick longer than this counts as moving.
    static constexpr float kMoveEpsilon = 1e-6f;
    static constexpr uint32_t kMoveInputMask = 0x80;
    static constexpr uint32_t kHistoryTaps = 32;

    // Cosines of the stick angle from straight ahead: within 30 degrees the
    // side offset is not steered; the steering weight grows to 90 degrees.
    static inline const float skfInputAngleThresholdMin = std::cos(30.0f * skfDegToRad);
    static inline const float skfInputAngleThresholdMax = std::cos(skfHalfPi);

    explicit CameraGround(const BaseArgs* args);
    ~CameraGround() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void UpdatePOIOffset() override;
    bool ComputeRefVectorForAutoRotationX(BXVector3& out) override;

    void EnterLand();
    void EnterGround();
    void UpdateLand(float dt);
    void AdjustCamPosAndOri(float dt);

    // What tests read back.
    Mode GetRequestedMode() const { return static_cast<Mode>(muiRequestedMode); }
    Mode GetCurrentMode() const { return static_cast<Mode>(muiCurrentMode); }
    float GetLandingTimer() const { return mfLandingTimer; }
    float GetAfterRunTimer() const { return mfAfterRunTimer; }
    float GetSteeredSide() const { return mfSteeredSide; }
    uint8_t GetRememberedState() const { return muiRememberedState; }
    bool IsSwerving() const { return mbSwerving != 0; }
    const BXVector3& GetPointOfInterestOffset() const { return mPointOfInterestOffset; }
    const BXVector3& GetHistoryOutput() const { return mHistory.GetOutput(); }
    uint32_t GetHistoryCount() const { return mHistory.GetCount(); }

private:
    // The framing with its side offset on the swerve side.
    Framing OnSwerveSide(Framing framing) const;
    // Wanted distance (through the distance rule), height and both side
    // offsets.
    void Apply(const Framing& framing);
    void RelaxSteeredSide(float dt);
    // Empties the motion history and fills it with the present reference.
    void ResetHistory();
    bool IsHeroInCombat() const;

    uint8_t muiRequestedMode = kModeGround;
    uint8_t muiCurrentMode = kModeGround;
    Framing mDefault;
    Framing mAlternate;
    Framing mLanding;
    Framing mLandingStart;
    float mfDefaultRate = 0.0f;
    float mfAlternateRate = 0.0f;
    float mfAfterRunHold = 0.0f;
    float mfAfterRunTimer = 0.0f;
    float mfLandingPitch = 0.0f;
    uint8_t mbSwerveOnMove = 0;
    uint8_t muiRememberedState = kStateRunning;
    float mfLandingTimer = 0.0f;
    uint8_t mbLandingInputSeen = 0;
    float mfSteeredSide = 0.0f;
    uint8_t mbCombatFraming = 0;
    uint8_t mbDodge = 0;
    float mfPoiLowering = 0.0f;
    FIRFilter<BXVector3, kHistoryTaps> mHistory;
    uint32_t muiLastSampleFrame = 0;
};

BaseObject* GLInstanciateCameraGround(const BaseArgs* args, uint32_t* first, uint32_t* second);
