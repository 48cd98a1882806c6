// A character's object in the hub; the cancel input leaves it. Its
// Select and Target states are numbered the other way round.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/ApartmentObject.h"

class ApartmentObjectBellam : public ApartmentObject {
public:
    static constexpr uint32_t kStateSelect = 1;
    static constexpr uint32_t kStateTarget = 2;
    static constexpr size_t kArgOnUnselectActionsAlt = 32;
    static constexpr size_t kArgOnSelectActionsAlt = 36;
    static constexpr size_t kArgAttention = 40;

    explicit ApartmentObjectBellam(const BaseArgs* args);

    uint32_t HandleAction(const ActionContext* context) override;
    void UpdateSelect(float dt) override;
    void ExitSelect(uint32_t next) override;
};

BaseObject* GLInstanciateApartmentObjectBellam(const BaseArgs* args, uint32_t* first, uint32_t* second);
