// Turns repeated presses of a button into a progress value that rises the
// faster the player presses. Owned by gameplay code, updated every frame.
#pragma once

#include <cstdint>

class ButtonMashingHelper {
public:
    static constexpr uint32_t kPressRingSize = 30;
    // Inputs scanned when any input counts.
    static constexpr uint32_t kInputCount = 88;
    static constexpr uint32_t kDefaultInput = 53;
    static constexpr float kDefaultMaximum = 100.0f;
    static constexpr float kDefaultSlowRate = 3.0f;
    static constexpr float kDefaultFastRate = 3.0f;
    static constexpr float kDefaultMediumSpeed = 25.0f;
    static constexpr float kDefaultFastSpeed = 25.0f;
    // Presses are counted over this window.
    static constexpr float kRateWindow = 1.0f;

    enum Phase_e : uint8_t {
        PHASE_SLOW = 0,
        PHASE_MEDIUM = 1,
        PHASE_FAST = 2,
    };

    ButtonMashingHelper();

    // Reads the input, moves the target and the progress; the progress.
    float UpdateButtonMashing(float dt);
    // Presses within the last second.
    uint32_t GetMashingInputBySec() const;

    bool mbFrozen = false;
    float mfProgress = 0.0f;
    float mfTarget = 0.0f;
    float mfTimeSincePress = 0.0f;
    uint8_t muiPhase = PHASE_SLOW;
    float mfMinimum = 0.0f;
    float mfMaximum = kDefaultMaximum;
    float mfSlowRate = kDefaultSlowRate;
    float mfFastRate = kDefaultFastRate;
    float mfSlowSpeed = 0.0f;
    float mfMediumSpeed = kDefaultMediumSpeed;
    float mfFastSpeed = kDefaultFastSpeed;
    uint32_t muiInput = kDefaultInput;
    bool mbAnyInput = false;
    float mfTotalTime = 0.0f;
    // Total time of each of the last presses; unwritten slots hold the
    // lowest float so they never count as recent.
    float mafPressTimes[kPressRingSize];
    uint32_t muiNextPressSlot = 0;

private:
    bool ReadPress() const;
};
