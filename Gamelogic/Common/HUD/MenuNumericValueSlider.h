// A menu item holding a number that the horizontal input steps between a
// minimum and a maximum; it keeps the menu's selection where it is.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/BaseMenuItem.h"

class MenuNumericValueSlider : public BaseMenuItem {
public:
    static constexpr uint32_t kArgMinimum = kArgDerived;
    static constexpr uint32_t kArgMaximum = kArgDerived + 4;
    static constexpr uint32_t kArgStep = kArgDerived + 8;
    static constexpr uint32_t kArgChangedList = kArgDerived + 12;
    // {f32 out}: the value.
    static constexpr uint32_t kMsgGetValue = 0xEB57693Bu;

    explicit MenuNumericValueSlider(const BaseArgs* args) : BaseMenuItem(args) {}

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    float GetValue() const { return mfValue; }

private:
    float ReadFloat(uint32_t offset) const;

    float mfValue = 0.0f;
};

BaseObject* GLInstanciateMenuNumericValueSlider(const BaseArgs* args, uint32_t* first, uint32_t* second);
