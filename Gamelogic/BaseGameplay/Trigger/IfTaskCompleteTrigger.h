// Fires one list when every task it lists is complete, another otherwise.
// The lists act on behalf of whoever fired it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class IfTaskCompleteTrigger : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kCompleteListOffset = 12;   // action list
    static constexpr size_t kIncompleteListOffset = 16; // action list
    static constexpr size_t kTasksOffset = 20;          // plain array of u32 task numbers

    static constexpr uint32_t kActionTest = 0x666BB4E3;
    // Tasks from this number on are never complete.
    static constexpr uint32_t kTaskCount = 64;

    explicit IfTaskCompleteTrigger(const BaseArgs* args);

    uint32_t HandleAction(const ActionContext* context) override;

    // True when every listed task is complete; an empty list is.
    bool AreTasksComplete() const;
};

BaseObject* GLInstanciateIfTaskCompleteTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
