// The hub's way out. Selecting it fires its select actions (the level's
// actions decide whether the hero leaves); it has no attention and no
// alternate mode.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/ApartmentObject.h"

class ApartmentObjectExit : public ApartmentObject {
public:
    static constexpr uint32_t kStateTarget = 1;
    static constexpr uint32_t kStateSelect = 2;

    explicit ApartmentObjectExit(const BaseArgs* args);

    void ExitSelect(uint32_t next) override;

protected:
    bool HasAttention() const override { return false; }
    void OnUnselect() override;
};

BaseObject* GLInstanciateApartmentObjectExit(const BaseArgs* args, uint32_t* first, uint32_t* second);
