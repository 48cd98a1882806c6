// Follows numbered steps that must come in order: each expected step fires
// its lists, a step out of order fires the complaint list. The current step
// is kept across checkpoints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class SequenceTrigger : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kStepsOffset = 12;          // sub-records {+12 i32 step, +16 action list}
    static constexpr size_t kOutOfOrderListOffset = 16; // action list
    static constexpr size_t kStepNumberOffset = 12;
    static constexpr size_t kStepListOffset = 16;

    static constexpr uint32_t kActionStep = 0xA275ECDD; // {+12 i32 step}
    static constexpr size_t kStepField = 12;
    static constexpr uint32_t kActionReset = 0xAADEA851;

    explicit SequenceTrigger(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    int32_t GetStep() const { return miStep; }

private:
    void Step(int32_t step);

    int32_t miStep = 0;
};

BaseObject* GLInstanciateSequenceTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
