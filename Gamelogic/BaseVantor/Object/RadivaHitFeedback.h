// Flashes a HUD window each time the hero takes a hit: the window fades
// in, holds and fades out, and the object switches its own logic off
// between flashes. A hit during the fade-out starts the flash again.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"

struct BaseArgs;

class RadivaHitFeedback : public BaseLogic {
public:
    enum States_e : uint32_t {
        STATE_IN = 0,
        STATE_ACTIVE = 1,
        STATE_OUT = 2,
        STATE_COUNT = 3,
    };

    // From the hero's hurt module after every hit; payload its hit record.
    static constexpr uint32_t kMsgHandleHit = 0xE4749102;
    static constexpr uint32_t kWindowName = 0x58DA3FEB;
    // Arguments, as byte offsets from the record start.
    static constexpr uint32_t kArgFadeOut = 0x0C;
    static constexpr uint32_t kArgFadeIn = 0x10;
    static constexpr uint32_t kArgHold = 0x14;
    static constexpr uint32_t kArgStoredA = 0x18;
    static constexpr uint32_t kArgStoredB = 0x1C;
    static constexpr float kfPeakAlpha = 1.0f;

    explicit RadivaHitFeedback(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const AnimatedHUD& GetWindow() const { return mWindow; }
    float GetFadeInTime() const { return mfFadeInTime; }
    float GetHoldTime() const { return mfHoldTime; }
    float GetFadeOutTime() const { return mfFadeOutTime; }

private:
    static constexpr float kfTransparent = 0.0f;
    static constexpr float kfNoDelay = 0.0f;
    static constexpr unsigned int kLogicOff = 0;
    static constexpr uint32_t kNoArg = 0;

    void EnterIn(uint32_t previous);
    void UpdateIn(float dt);
    void ExitIn(uint32_t next);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);
    void EnterOut(uint32_t previous);
    void UpdateOut(float dt);
    void ExitOut(uint32_t next);
    // Restarts the window's ramp of its alpha over that time.
    void StartRamp(float from, float to, float duration);
    bool RampDone() const { return mWindow.GetTime() >= mWindow.GetDuration(); }
    void SwitchLogic(bool on);

    AnimatedHUD mWindow;
    float mfFadeInTime = 0.0f;
    float mfHoldTime = 0.0f;
    float mfFadeOutTime = 0.0f;
    uint32_t muiStoredA = 0;
    uint32_t muiStoredB = 0;
    float mfHoldTimer = 0.0f;
    float mfPeakAlpha = 0.0f;
};

BaseObject* GLInstanciateRadivaHitFeedback(const BaseArgs* args, uint32_t* first, uint32_t* second);
