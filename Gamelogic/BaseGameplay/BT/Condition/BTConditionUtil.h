// What the blackboard conditions share: the comparisons and the guarded
// run of the first child.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class BTConditionUtil {
public:
    // False for a condition outside the enumeration.
    template <class T>
    static bool Compare(uint32_t condition, T value, T reference)
    {
        switch (condition) {
        case Enums::BTNUMBERCONDITION_GREATER:
            return value > reference;
        case Enums::BTNUMBERCONDITION_GREATEREQUAL:
            return value >= reference;
        case Enums::BTNUMBERCONDITION_LESS:
            return value < reference;
        case Enums::BTNUMBERCONDITION_LESSEQUAL:
            return value <= reference;
        case Enums::BTNUMBERCONDITION_EQUAL:
            return value == reference;
        default:
            return false;
        }
    }

    static bool CompareBool(uint32_t condition, int value, int reference)
    {
        switch (condition) {
        case Enums::BTBOOLCONDITION_EQUAL:
            return value == reference;
        case Enums::BTBOOLCONDITION_DIFFERENT:
            return value != reference;
        default:
            return false;
        }
    }
};
