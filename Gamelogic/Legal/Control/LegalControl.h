// Start-up's legal control: it loads the front end's package while the
// legal screen shows its pages, tells the screen once the package is in,
// and when the screen is done activates that package and unloads the
// start-up package it came from.
#pragma once

#include <cstdint>

#include "Engine/Hud/HUDWndHandle.h"
#include "Gamelogic/API/BaseObject.h"

struct BaseArgs;

class LegalControl : public BaseObject {
public:
    enum State_e : uint32_t {
        STATE_LOADING = 0,
        STATE_COUNT = 1,
    };

    static constexpr uint32_t kObjectName = 0x1F884AE2u;
    static constexpr uint32_t kLoadingWindowName = 0xB5E0223Fu;
    static constexpr uint16_t kFrontEndPackage = 2;
    static constexpr uint32_t kStartupPackage = 7;

    // To the legal screen: start; the package is loaded. From it: hand over.
    static constexpr uint32_t kMsgStart = 0x2D0D6356u;
    static constexpr uint32_t kMsgLoaded = 0x4E6B56F1u;

    explicit LegalControl(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    static void SendToScreen(uint32_t id);
    void EnterLoading(uint32_t previous);
    void UpdateLoading(float dt);
    void HandOver();

    uint16_t muiPackage = kFrontEndPackage;
    HUDWndHandle mhLoadingWindow = 0xFFFFFFFFu;
};

BaseObject* GLInstanciateLegalControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
