// One behaviour a tree has chosen, as queued and as sent to the owner.
#pragma once

#include <cstdint>

class BaseModule;
class BehaviorTreeModule;
class BTBaseNode;

struct UpdateBehaviorMsgData {
    static constexpr uint32_t kNoState = 0xFFFF;

    BehaviorTreeModule* mpTreeModule;
    // kNoState: the module is the behaviour.
    uint32_t muiStateId;
    uint32_t muiValue;
    BaseModule* mpModule;
    // Null in an event.
    BTBaseNode* mpNode;
};
