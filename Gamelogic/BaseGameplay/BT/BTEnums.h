// Enumerations shared by the behaviour-tree nodes and the knowledge banks.
#pragma once

#include <cstdint>

// The result of a node's Run; any other value counts as failure.
enum AIBehaviorStatus_e : uint32_t {
    AIBEHAVIORSTATUS_SUCCESS = 0,
    AIBEHAVIORSTATUS_RUNNING = 1,
    AIBEHAVIORSTATUS_FAILURE = 2,
};

namespace Enums {

// The bank types: the size of the bank table handed to the nodes.
enum KnowledgeBankType_e : uint32_t {
    KNOWLEDGEBANKTYPE_AIBASE = 0,
    KNOWLEDGEBANKTYPE_ENEMY = 4,
    KNOWLEDGEBANKTYPE_ENEMYCOMBAT = 5,
    KNOWLEDGEBANKTYPE_PROTOBOSS = 6,
    KNOWLEDGEBANKTYPE_DESTROYER02MID = 13,
    KNOWLEDGEBANKTYPE_COUNT = 14,
};

// Bools are kept as integers 0 or 1.
enum KnowledgeBankPropertyType_e : uint8_t {
    KNOWLEDGEBANKPROPERTYTYPE_INT = 0,
    KNOWLEDGEBANKPROPERTYTYPE_FLOAT = 1,
};

// When a timer re-arms after its child was torn down.
enum BTTimerResetType_e : uint32_t {
    BTTIMERRESETTYPE_SUCCESS = 0,
    BTTIMERRESETTYPE_FAILURE = 1,
    BTTIMERRESETTYPE_EITHER = 2,
};

// A property value v against a reference r.
enum BTNumberCondition_e : uint32_t {
    BTNUMBERCONDITION_GREATER = 0,
    BTNUMBERCONDITION_GREATEREQUAL = 1,
    BTNUMBERCONDITION_LESS = 2,
    BTNUMBERCONDITION_LESSEQUAL = 3,
    BTNUMBERCONDITION_EQUAL = 4,
};

enum BTBoolCondition_e : uint32_t {
    BTBOOLCONDITION_EQUAL = 0,
    BTBOOLCONDITION_DIFFERENT = 1,
};

} // namespace Enums
