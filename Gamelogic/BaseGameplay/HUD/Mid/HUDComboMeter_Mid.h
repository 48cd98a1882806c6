// The combo counter (entry 10 of the HUD manager's table): the count on a
// normal panel, or on the maximum panel with a glowing pulse once it
// reaches the maximum; each new count pops the count windows.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"

// Init must run before PostInit, which animates the glow window that Init looks up. After that the
// object is driven by messages and by UpdateImp.
class HUDComboMeter_Mid : public BaseHUDElement {
public:
    // Sent by the combo gauge.
    struct Value_MsgData {
        // Zero hides the meter.
        uint32_t count;
        // The count from which the maximum panel is used.
        uint32_t maximum;
    };

    static constexpr uint32_t kHUDEntry = 10;
    static constexpr uint32_t kElementSlot = 1;
    static constexpr uint32_t kBaseWindowName = 0x9DA89108u;
    static constexpr uint32_t kNormalPanelName = 0xEB4143B7u;
    static constexpr uint32_t kNormalCountName = 0xAB3FDC35u;
    static constexpr uint32_t kMaxPanelName = 0x0002FEE4u;
    static constexpr uint32_t kMaxCountName = 0xF4C2E6D7u;
    static constexpr uint32_t kGlowName = 0x49506D08u;
    // One argument: the count.
    static constexpr uint32_t kCountFormat = 0x00EB11CCu;
    // Holds until the first message with a changed count brings its own maximum.
    static constexpr uint32_t kDefaultMaximum = 100;

    // Pop factors multiply the resting size, so the maximum panel's count swells by a quarter and
    // the normal one by a tenth.
    static constexpr float kNormalPop = 1.1f;
    static constexpr float kMaxPop = 1.25f;
    // Time for one direction; out and back take twice this, 0.15.
    static constexpr float kPopHalfTime = 0.075f;
    static constexpr float kGlowSize = 1.25f;
    static constexpr float kGlowLowAlpha = 0.2f;
    static constexpr float kGlowTime = 0.3f;

    static constexpr uint32_t kMsgValue = 0x14DE6321u;    // Value_MsgData
    static constexpr uint32_t kMsgActivate = 0xD7951849u; // bool

    explicit HUDComboMeter_Mid(const BaseArgs* args);
    ~HUDComboMeter_Mid() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    // Does nothing while the count is zero, whoever asks for the meter to appear.
    void Appear(bool animate) override;
    void UpdateImp(float dt) override;

    // Expects the new count and maximum to be stored already; first tells that the count was zero
    // before, so the meter has to appear.
    void UpdateValue(bool first);

    uint32_t GetCount() const { return muiCount; }
    uint32_t GetMaximum() const { return muiMaximum; }
    const HUD& GetNormalPanel() const { return mNormalPanel; }
    const HUD& GetMaxPanel() const { return mMaxPanel; }
    const AnimatedHUD& GetNormalCount() const { return mNormalCount; }
    const AnimatedHUD& GetMaxCount() const { return mMaxCount; }
    const AnimatedHUD& GetGlow() const { return mGlow; }

private:
    // Counts above the maximum qualify too: 120 of 100 is still at the maximum.
    bool AtMaximum() const { return muiCount >= muiMaximum; }
    void SetCountText(AnimatedHUD& window);
    // Accepts only the two count windows, since those are the ones with a stored resting size.
    void Pop(AnimatedHUD& window, float scale);

    HUD mNormalPanel;
    AnimatedHUD mNormalCount;
    HUD mMaxPanel;
    AnimatedHUD mMaxCount;
    AnimatedHUD mGlow;
    // Resting sizes, read once in Init and never changed by a pop.
    BXVector2 mvNormalCountSize{0.0f, 0.0f};
    BXVector2 mvMaxCountSize{0.0f, 0.0f};
    uint32_t muiCount = 0;
    uint32_t muiMaximum = kDefaultMaximum;
    // Set by UpdateValue and cleared by UpdateImp once the pop has come back.
    bool mbPopping = false;
};

BaseObject* GLInstanciateHUDComboMeter_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
