/*
 * Checks step numbers sent by actions against a counter and fires the lists of the matching
 * records, or a separate list when the number is not the next one. The counter miStep is read back
 * in PostInit and written out when the checkpoint message arrives, both as one 32-bit word. The
 * object itself is deactivated and reacts only to actions and messages.
 */
#include "Gamelogic/BaseGameplay/Trigger/SequenceTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;
constexpr int32_t kNoStep = -1;

} // namespace

BaseObject* GLInstanciateSequenceTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SequenceTrigger>(args, first, second);
}

SequenceTrigger::SequenceTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
    GLAPIGameObj::AddGroupMask(TriggerHelper::kSelf, nullptr, TriggerHelper::kGroupCheckpoint);
}

void SequenceTrigger::PostInit()
{
    // With no committed record miStep stays 0, so the first step accepted is 1.
    if (const uint8_t* saved = TriggerHelper::GetCommitted(TriggerHelper::kStateRecordSize))
        miStep = static_cast<int32_t>(TriggerHelper::ReadU32(saved));
}

uint32_t SequenceTrigger::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionStep:
        Step(static_cast<int32_t>(TriggerHelper::ActionField(context, kStepField, static_cast<uint32_t>(kNoStep))));
        return 1;
    case kActionReset:
        miStep = 0;
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t SequenceTrigger::HandleMessage(uint32_t id, void* data)
{
    if (id != TriggerHelper::kMsgCheckpointReached)
        return BaseLogic::HandleMessage(id, data);
    if (uint8_t* memory = TriggerHelper::GetMemory(TriggerHelper::kStateRecordSize))
        TriggerHelper::WriteU32(memory, static_cast<uint32_t>(miStep));
    return 1;
}

// Several step records may share a number: all of them fire.
void SequenceTrigger::Step(int32_t step)
{
    const BaseArgs* args = GetArgs();
    // Only miStep + 1 is accepted. After step 2, step 3 advances, while a repeated 2 or an early 4
    // fires the other list and leaves miStep at 2. The sum is done in 64 bits so that it cannot
    // overflow at the largest int32_t.
    if (static_cast<int64_t>(step) != static_cast<int64_t>(miStep) + 1) {
        TriggerHelper::Fire(args, kOutOfOrderListOffset);
        return;
    }
    // Advance before firing, so that a list which sends the next step back while it runs is judged
    // against the new value. The step also counts when no record carries its number.
    miStep = step;
    const unsigned count = TriggerHelper::SubRecordCount(args, kStepsOffset);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* record = TriggerHelper::SubRecord(args, kStepsOffset, i);
        if (record->ReadField<int32_t>(kStepNumberOffset, kNoStep) == step)
            TriggerHelper::Fire(args, record, kStepListOffset);
    }
}
