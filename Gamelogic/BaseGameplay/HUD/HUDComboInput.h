// A text window showing the combo input being entered; cleared by message.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/BaseHUDElement.h"

class HUDComboInput : public BaseHUDElement {
public:
    static constexpr uint32_t kBaseWindowName = 0x07D1EA1Eu;
    static constexpr uint32_t kMsgClear = 0x625CC162u;

    explicit HUDComboInput(const BaseArgs* args) : BaseHUDElement(args) {}

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
};

BaseObject* GLInstanciateHUDComboInput(const BaseArgs* args, uint32_t* first, uint32_t* second);
