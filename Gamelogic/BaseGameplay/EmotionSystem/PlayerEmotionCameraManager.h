// The camera channel: the camera's tilt by the emotion score, and a slow
// sway (banking) that swings between two turn points while the hero is in
// play, faster and wider as the score blends the low-score and high-score
// tuning, and settles back to rest when the tuning gives it no step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionBaseManager.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class PlayerEmotionCameraManager : public PlayerEmotionBaseManager {
public:
    static constexpr uint32_t kTuningBlock = 0x18FCA6C4;
    // To the active camera: its f32 factor (0 when it does not answer).
    static constexpr uint32_t kMsgGetCameraFactor = 0x1D70CB91;

    // Tilt in degrees at score 1 and at score 0.
    static constexpr size_t kTiltHighOffset = 12;
    static constexpr size_t kTiltLowOffset = 16;
    // Vectors of the low-score and high-score tuning.
    static constexpr size_t kLimitLowOffset = 20;
    static constexpr size_t kStepLowOffset = 32;
    static constexpr size_t kLimitHighOffset = 44;
    static constexpr size_t kStepHighOffset = 56;
    static constexpr size_t kReturnStrengthOffset = 68;
    static constexpr size_t kFactorOffset = 72;
    static constexpr size_t kTurnLowOffset = 76;
    static constexpr size_t kTurnHighOffset = 88;
    static constexpr size_t kScoreScaleOffset = 100;

    static constexpr float kDegToRad = 0.017453292f;
    // A score scale at or below this blends fully to the high-score tuning.
    static constexpr float kMinScoreScale = 1e-6f;
    // An offset component at or below this counts as settled.
    static constexpr float kSettledOffset = 1e-4f;
    // Speed at which a settled sway returns to 0, per second.
    static constexpr float kReturnSpeed = 5.0f;

    PlayerEmotionCameraManager() : PlayerEmotionBaseManager(kTuningBlock) {}

    void Update(float dt);

    const BXVector3& GetOffset() const { return mvOffset; }
    const BXVector3& GetDirection() const { return mvDirection; }

private:
    void Reset();

    BXVector3 mvOffset;
    BXVector3 mvDirection{1.0f, 1.0f, 1.0f};
};
