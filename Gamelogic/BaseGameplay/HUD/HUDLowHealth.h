// The low-health screen overlays: up to four windows faded in as the hero's
// health ratio falls through each one's band, and a pulse window driven by
// a curve while the ratio lies in the pulse band.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"

class HUDLowHealth : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT,
    };

    static constexpr uint32_t kMaxOverlays = 4;
    // Arguments.
    static constexpr uint32_t kOverlaysOffset = 12;
    static constexpr uint32_t kPulseWindowOffset = 16;
    static constexpr uint32_t kPulsePeriodOffset = 20;
    static constexpr uint32_t kPulseCurveOffset = 24;
    static constexpr uint32_t kPulseBelowOffset = 28;
    static constexpr uint32_t kPulseAboveOffset = 32;
    // Fields of an overlay record.
    static constexpr uint32_t kOverlayLowOffset = 12;
    static constexpr uint32_t kOverlayHighOffset = 16;
    static constexpr uint32_t kOverlayWindowOffset = 20;

    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961u; // every window visible
    static constexpr uint32_t kMsgHideAll = 0x7EA38781u;     // every window hidden
    // Alpha lost per second while the pulse fades out.
    static constexpr float kPulseFadeRate = 1.0f;

    explicit HUDLowHealth(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Current over maximum health in [0, 1]; 1 while there is no maximum.
    static float HealthRatio();

    uint32_t GetOverlayCount() const { return muiOverlayCount; }
    const HUD& GetOverlay(uint32_t index) const;
    const HUD& GetPulse() const { return mPulse; }
    bool IsPulsing() const { return mbPulsing; }
    bool IsFading() const { return mbFading; }

private:
    struct Overlay {
        HUD window;
        float low = 0.0f;
        float high = 0.0f;
    };

    void ReadOverlays();
    void SetAllVisible(bool visible);
    void UpdateActive(float dt);
    void UpdateOverlay(Overlay& overlay, float ratio);
    void UpdatePulse(float ratio, float dt);

    Overlay maOverlays[kMaxOverlays];
    uint32_t muiOverlayCount = 0;
    HUD mPulse;
    ResourceHandle mhPulseCurve = kNoResourceHandle;
    float mfPulseTime = 0.0f;
    float mfPulsePeriod = 0.0f;
    float mfPulseBelow = 0.0f;
    float mfPulseAbove = 0.0f;
    bool mbPulsing = false;
    bool mbFading = false;
};

BaseObject* GLInstanciateHUDLowHealth(const BaseArgs* args, uint32_t* first, uint32_t* second);
