// Makes its owner something the hero can throw web-grabbed enemies and
// objects at: the owner is registered with the combat table with only the
// throw-target flag set, and taken out of the combat table and the web-shot
// list when it stops being a target.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

class WebgrabThrowTargetModule : public BaseModule {
public:
    // Sent to the owner when it stops being a target (no payload).
    static constexpr uint32_t kMsgTargetRemoved = 0x524C9DA5;
    // The flag that stays set in the combat table.
    static constexpr uint8_t kThrowTargetFlag = 2;

    WebgrabThrowTargetModule() : BaseModule(0) {}
    ~WebgrabThrowTargetModule() override;

    using BaseModule::Activate;
    using BaseModule::Deactivate;
    void Activate();
    void Deactivate();
};
