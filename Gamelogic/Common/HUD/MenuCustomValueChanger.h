// A menu item that cycles through a list of values given in its data with
// the horizontal (or the vertical) input, wrapping both ways; each value
// has an action list for becoming the current one and one for leaving it.
// The current value is kept across activations.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/HUD/BaseMenuItem.h"

// One value: a word not read, then its enter and leave lists.
struct MenuCustomValueArgs {
    BaseArgs mHeader;
    uint32_t muiUnused;
    GLArgBlockArray<GLActionArgs> mEnterList;
    GLArgBlockArray<GLActionArgs> mLeaveList;
};

class MenuCustomValueChanger : public BaseMenuItem {
public:
    static constexpr uint32_t kArgValues = kArgDerived;
    static constexpr uint32_t kArgVertical = kArgDerived + 4;

    explicit MenuCustomValueChanger(const BaseArgs* args) : BaseMenuItem(args) {}

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetIndex() const { return muiIndex; }
    uint32_t GetValueCount() const { return muiValueCount; }

private:
    uint32_t ReadValueCount() const;
    // Value i, or null when it is missing or too short for its lists.
    const MenuCustomValueArgs* Value(uint32_t i) const;
    uint32_t Change(float value, uint32_t list);

    uint32_t muiIndex = 0;
    uint32_t muiValueCount = 0;
};

BaseObject* GLInstanciateMenuCustomValueChanger(const BaseArgs* args, uint32_t* first, uint32_t* second);
