// Fires one of two lists by the player's rescue choice when activated. The
// lists act on behalf of whoever activated it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class RescueChoiceTrigger : public BaseLogic {
public:
    // Argument record: the list of each choice.
    static constexpr size_t kValue0ListOffset = 12; // action list
    static constexpr size_t kValue1ListOffset = 16; // action list

    explicit RescueChoiceTrigger(const BaseArgs* args);

    uint32_t HandleAction(const ActionContext* context) override;
};

BaseObject* GLInstanciateRescueChoiceTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
