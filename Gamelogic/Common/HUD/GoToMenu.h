// A menu item whose select press opens another menu through the menu
// manager.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/BaseMenuItem.h"

class GoToMenu : public BaseMenuItem {
public:
    static constexpr uint32_t kArgMenu = kArgDerived;
    static constexpr uint32_t kArgFlag = kArgDerived + 4;

    explicit GoToMenu(const BaseArgs* args) : BaseMenuItem(args) {}

    uint32_t HandleMessage(uint32_t id, void* data) override;
};

BaseObject* GLInstanciateGoToMenu(const BaseArgs* args, uint32_t* first, uint32_t* second);
