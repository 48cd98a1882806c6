// The hub's television: selectable once; the cancel input leaves it.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/ApartmentObject.h"

class ApartmentObjectTV : public ApartmentObject {
public:
    static constexpr uint32_t kStateTarget = 1;
    static constexpr uint32_t kStateSelect = 2;
    // These offsets go to ApartmentObject through Layout and must match how the construction
    // arguments are laid out, one four-byte step per field.
    static constexpr size_t kArgSelectCameraNarrow = 32;
    static constexpr size_t kArgOnUnselectActionsAlt = 36;
    static constexpr size_t kArgOnSelectActionsAlt = 40;
    static constexpr size_t kArgAttention = 44;

    explicit ApartmentObjectTV(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void EnterSelect(uint32_t previous) override;
    void UpdateSelect(float dt) override;

    bool IsSelectable() const { return mbSelectable; }

private:
    // Starts true and is cleared on entering Select, with nothing here setting it again, so later
    // queries get false.
    bool mbSelectable = true;
};

BaseObject* GLInstanciateApartmentObjectTV(const BaseArgs* args, uint32_t* first, uint32_t* second);
