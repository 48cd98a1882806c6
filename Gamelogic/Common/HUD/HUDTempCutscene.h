// The caption shown over a cutscene: its text comes by message and is shown
// as written; the window fades in and out in half a second and runs through
// package pauses.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/BaseHUDElement.h"

class HUDTempCutscene : public BaseHUDElement {
public:
    static constexpr uint32_t kWindowName = 0x60FE075Au;
    static constexpr uint32_t kTextWindowName = 0xF38D29ABu;
    static constexpr uint32_t kMsgSetCaption = 0x016529D7u; // char[kCaptionBytes]
    static constexpr uint32_t kMsgIgnored = 0x94451CBEu;
    static constexpr uint32_t kCaptionBytes = 260;
    static constexpr float kFadeTime = 0.5f;

    explicit HUDTempCutscene(const BaseArgs* args) : BaseHUDElement(args) {}

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    float GetFadeTime() override { return kFadeTime; }

    const char* GetCaption() const { return macCaption; }

private:
    char macCaption[kCaptionBytes] = {};
};

BaseObject* GLInstanciateHUDTempCutscene(const BaseArgs* args, uint32_t* first, uint32_t* second);
