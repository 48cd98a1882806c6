// The 3DS part of the input manager: reads every hardware input from pad 0,
// binds the base inputs and the one control preset, answers the button
// glyphs of the button font, shows the no-HOME-menu notice on the HOME
// button and pauses the packages while the system overlay is up.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"

class InputManagerImp : public InputManager {
public:
    static constexpr uint32_t kPresetCount = 1;
    static constexpr uint32_t kHWInputCount = 18;
    static constexpr uint32_t kFixedTagCount = 8;
    static constexpr uint32_t kMsgHomeButton = 56;
    // The no-HOME-menu notice, and the HUD show message it gets {u8 1}.
    static constexpr uint32_t kNoHomeMenuNoticeName = 0xD01AAFA1;
    static constexpr uint32_t kMsgShowHUD = 0x049B34B5;
    // Paused-mask bit of the packages while the overlay is up.
    static constexpr uint32_t kOverlayPackagePauseBit = 0x2;
    static constexpr uint32_t kNoPauseFlag = 0xFFFFFFFFu;

    // Hardware input ids: pad 0's value slots.
    enum HWInput_e : uint32_t {
        HWINPUT_A = 0,
        HWINPUT_B = 1,
        HWINPUT_X = 2,
        HWINPUT_Y = 3,
        HWINPUT_R = 4,
        HWINPUT_L = 5,
        HWINPUT_SELECT = 6,
        HWINPUT_START = 7,
        HWINPUT_DPAD_X = 8,
        HWINPUT_DPAD_Y = 9,
        HWINPUT_STICK_X = 10,
        HWINPUT_STICK_Y = 11,
        HWINPUT_TOUCH_X = 15,
        HWINPUT_TOUCH_Y = 16,
        HWINPUT_TOUCH = 17,
    };

    explicit InputManagerImp(const BaseArgs* args);
    ~InputManagerImp() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    float CheckHWInputValue(unsigned int player, InputUpdate_MsgData* message, HWInputData* input,
                            unsigned int logicInput) override;
    bool CanUpdatePads() override;
    void UpdateLockedPad(InputUpdate_MsgData* message) override;
    // A preset past the table loads preset 0.
    void LoadControlPreset(unsigned int player, ControlPresets_e preset) override;
    void UpdateConsoleOverlay(ConsoleOverlayUpdate_MsgData* message) override;
    void SetFontTagValues() override;
    void GetFont(GetFontData* data) override;

    static const InputMapItem kInputPreset[kPresetCount][kInputMapElementCount];
    static const uint16_t kuiHWInputToUnicode[kHWInputCount];
    static InputTag sFixedTagList[kFixedTagCount];

private:
    // The base inputs 0 to 50, in their fixed order.
    static void BindBaseInputs();
    // Adds or clears the overlay bit on every loaded package.
    static void PausePackages(bool pause);

    bool mbConsoleOverlayShown = false;
    uint32_t muiConsolePauseFlag = kNoPauseFlag;
};
