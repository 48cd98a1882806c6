// Fires one of its action lists chosen at random by weight, or always the
// first one chosen when asked to keep it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class RandomTrigger : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kChoicesOffset = 12;   // sub-records {+12 action list, +16 i32 weight}
    static constexpr size_t kKeepFirstOffset = 16; // u32
    static constexpr size_t kChoiceListOffset = 12;
    static constexpr size_t kChoiceWeightOffset = 16;

    static constexpr uint32_t kActionChoose = 0x8015323F;
    static constexpr uint32_t kActionForget = 0x62BDC753;
    static constexpr int32_t kNoChoice = -1;

    explicit RandomTrigger(const BaseArgs* args);

    uint32_t HandleAction(const ActionContext* context) override;

    int32_t GetLastChoice() const { return miLastChoice; }

private:
    void Choose();
    // The index whose running weight first reaches a draw scaled by the
    // total; the last index when none does.
    unsigned Draw(unsigned count) const;

    int32_t miLastChoice = kNoChoice;
};

BaseObject* GLInstanciateRandomTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
