// A menu item with an on/off value that each select press flips.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/BaseMenuItem.h"

class MenuToggle : public BaseMenuItem {
public:
    // Fired after a flip to on; kArgOffList is its counterpart for a flip to off.
    static constexpr uint32_t kArgOnList = kArgDerived;
    static constexpr uint32_t kArgOffList = kArgDerived + 4;
    // A word, not a list: Init takes nonzero as on, and without arguments the item starts off.
    static constexpr uint32_t kArgInitial = kArgDerived + 8;

    explicit MenuToggle(const BaseArgs* args) : BaseMenuItem(args) {}

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool GetValue() const { return mbValue; }

private:
    bool mbValue = false;
};

BaseObject* GLInstanciateMenuToggle(const BaseArgs* args, uint32_t* first, uint32_t* second);
