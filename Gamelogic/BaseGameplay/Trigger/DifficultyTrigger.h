// Tests the gameplay difficulty against each of its conditions and fires
// each condition's true or false list. The lists act on behalf of whoever
// fired it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class DifficultyTrigger : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kConditionsOffset = 12; // sub-records, see below
    // Condition record.
    static constexpr size_t kSourceOffset = 12;     // u32: 0 the current difficulty, else the lowest used
    static constexpr size_t kComparisonOffset = 16; // u32, Comparison_e
    static constexpr size_t kValueOffset = 20;      // u32
    static constexpr size_t kTrueListOffset = 24;   // action list
    static constexpr size_t kFalseListOffset = 28;  // action list

    enum Comparison_e : uint32_t {
        COMPARE_EQUAL = 0,
        COMPARE_AT_LEAST = 1,
        COMPARE_AT_MOST = 2,
        COMPARE_BELOW = 3,
        COMPARE_ABOVE = 4,
    };
    static constexpr uint32_t kSourceCurrent = 0;

    static constexpr uint32_t kActionTest = 0xAB641162;

    explicit DifficultyTrigger(const BaseArgs* args);

    uint32_t HandleAction(const ActionContext* context) override;

    // Any other comparison is false.
    static bool Compare(uint32_t comparison, uint32_t difficulty, uint32_t value);
};

BaseObject* GLInstanciateDifficultyTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
