// Fires one of two lists by the game's flow type when activated. The lists
// act on behalf of whoever activated it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class FlowChoiceTrigger : public BaseLogic {
public:
    // Argument record: the list of each value.
    static constexpr size_t kValue0ListOffset = 12; // action list
    static constexpr size_t kValue1ListOffset = 16; // action list

    explicit FlowChoiceTrigger(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
};

BaseObject* GLInstanciateFlowChoiceTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
