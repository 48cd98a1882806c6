// The 3DS input reader: buttons, circle pad, accelerometer, optional
// gyroscope, touch panel and debug pad, read once per frame into the 35
// slots of pad 0.
#pragma once

#include <cstdint>

#include "Engine/Input/INInputMgrBase.h"
#include "nn/hid.h"

class INInputMgrImp : public INInputMgrBase {
public:
    // Pad 0 slots.
    static constexpr uint32_t kSlotA = 0;
    static constexpr uint32_t kSlotB = 1;
    static constexpr uint32_t kSlotX = 2;
    static constexpr uint32_t kSlotY = 3;
    static constexpr uint32_t kSlotR = 4;
    static constexpr uint32_t kSlotL = 5;
    static constexpr uint32_t kSlotStart = 7;
    static constexpr uint32_t kSlotDPadX = 8;
    static constexpr uint32_t kSlotDPadY = 9;
    static constexpr uint32_t kSlotStickX = 10;
    static constexpr uint32_t kSlotStickY = 11;
    static constexpr uint32_t kSlotAccelX = 12;
    static constexpr uint32_t kSlotTouchX = 15;
    static constexpr uint32_t kSlotTouchY = 16;
    static constexpr uint32_t kSlotTouched = 17;
    static constexpr uint32_t kSlotDebugA = 18;
    static constexpr uint32_t kSlotDebugHome = 28;
    static constexpr uint32_t kSlotDebugDPadX = 29;
    static constexpr uint32_t kSlotDebugDPadY = 30;
    static constexpr uint32_t kSlotDebugStickLX = 31;
    static constexpr uint32_t kSlotDebugStickRX = 33;

    INInputMgrImp();
    ~INInputMgrImp();

    bool Init();
    // Pre-update, hardware read, post-update; the step is not used.
    void Update(float step);
    void UpdateHardwareInput();
    void EnableGyroscope(bool on);
    bool IsGyroscopeEnabled() const { return mbGyroscopeEnabled; }
    const nn::hid::GyroscopeStatus& GetGyroscopeStatus() const { return mGyroscopeStatus; }
    const nn::hid::PadReader& GetPadReader() const { return mPadReader; }

    // The last touch sample.
    static nn::hid::TouchPanelStatus sLastTouchPanelStatus;
    // The debug pad stands in for the console's controls (toggled by its
    // HOME button).
    static bool bDebugHack;

private:
    // One 32-byte aligned block: the table entries of pad 0, then its values.
    struct PadValueBlock {
        float* mpCurrentEntry;
        float* mpPreviousEntry;
        float mafCurrent[kPadValueCount];
        float mafPrevious[kPadValueCount];
    };

    void ReadPad(float* values);
    void ReadAccelerometer(float* values);
    void ReadGyroscope();
    void ReadTouchPanel(float* values);
    void ReadDebugPad(float* values);
    static void FillDebugSlots(float* values, const nn::hid::DebugPadStatus& status);
    static void FillConsoleSlotsFromDebug(float* values, const nn::hid::DebugPadStatus& status);

    nn::hid::PadReader mPadReader;
    nn::hid::AccelerometerReader* mpAccelerometerReader = nullptr;
    nn::hid::TouchPanelReader mTouchPanelReader;
    nn::hid::DebugPadReader mDebugPadReader;
    nn::hid::GyroscopeReader* mpGyroscopeReader = nullptr;
    bool mbGyroscopeEnabled = false;
    nn::hid::GyroscopeStatus mGyroscopeStatus;
    PadValueBlock* mpPadValueBlock = nullptr;
    uint32_t muiLastDebugPadHold = 0;
};
