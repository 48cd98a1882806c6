// The animated icon shown while the game saves or loads its data. Switched
// on and off with SetActive; once up it stays at least a second, and three
// seconds in all when still switched on after its first second. Entry 12
// of the HUD manager's table; it runs through every pause.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"

class HUDSaving : public BaseHUDElement {
public:
    enum SavingState_e : uint32_t {
        STATE_ENABLED = STATE_COUNT,
        STATE_DISABLED,
        SAVING_STATE_COUNT,
    };

    static constexpr uint32_t kHUDEntry = 12;
    static constexpr uint32_t kWindowName = 0x8F486A0Cu;
    static constexpr uint32_t kMsgSetActive = 0x1115F217u; // u32 active
    static constexpr uint32_t kMaxFrames = 16;
    // Arguments: the texture name hashes (u32 array) and the frame time.
    static constexpr uint32_t kTexturesOffset = 12;
    static constexpr uint32_t kFrameTimeOffset = 16;
    // Seconds the icon stays up at least, and once up a second while still on.
    static constexpr float kMinimumTime = 1.0f;
    static constexpr float kLongMinimumTime = 3.0f;
    // Slot of the enabled and disabled states; the element runs in the next.
    static constexpr uint32_t kSavingSlot = 0;
    static constexpr uint32_t kElementSlot = 1;

    explicit HUDSaving(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static void SetActive(bool active);

    uint32_t GetFrameIndex() const { return muiFrameIndex; }
    uint32_t GetFrameCount() const { return muiFrameCount; }
    ResourceHandle GetFrame(uint32_t index) const;

private:
    void ReadFrames();
    void ShowFrame();
    void RunThroughPauses();
    void EnterEnabled(uint32_t other);
    void UpdateEnabled(float step);
    void EnterDisabled(uint32_t other);

    float mfFrameTime = 0.0f;
    float mfFrameCountdown = 0.0f;
    uint32_t muiFrameIndex = 0;
    uint32_t muiFrameCount = 0;
    ResourceHandle maFrames[kMaxFrames] = {};
    bool mbActive = false;
    float mfShownTime = 0.0f;
    float mfMinimumTime = 0.0f;
};

BaseObject* GLInstanciateHUDSaving(const BaseArgs* args, uint32_t* first, uint32_t* second);
