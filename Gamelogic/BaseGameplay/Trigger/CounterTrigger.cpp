/*
 * Keeps a signed counter that actions move by one or reset, and fires the lists of thresholds
 * whose value equals the new count. All three actions go through AdjustCounter, which applies the
 * limits first and scans the thresholds afterwards. In looping mode the upper limit is the highest
 * threshold, worked out once in Init. When the persist argument is set, checkpoints store the
 * counter and PostInit restores it.
 */
#include "Gamelogic/BaseGameplay/Trigger/CounterTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;

bool DirectionAllows(uint32_t direction, int32_t delta)
{
    return direction == CounterTrigger::DIRECTION_ANY || delta == 0 ||
           (direction == CounterTrigger::DIRECTION_UP && delta > 0) ||
           (direction == CounterTrigger::DIRECTION_DOWN && delta < 0);
}

} // namespace

BaseObject* GLInstanciateCounterTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CounterTrigger>(args, first, second);
}

CounterTrigger::CounterTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
    GLAPIGameObj::AddGroupMask(TriggerHelper::kSelf, nullptr, TriggerHelper::kGroupCheckpoint);
}

void CounterTrigger::Init()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mbLooping = args->ReadField<uint32_t>(kLoopingOffset, 0) != 0;
    // The highest threshold is needed only for wrapping, so the scan is skipped for a plain
    // counter.
    if (!mbLooping)
        return;
    const unsigned count = TriggerHelper::SubRecordCount(args, kThresholdsOffset);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* threshold = TriggerHelper::SubRecord(args, kThresholdsOffset, i);
        const int32_t value = threshold->ReadField<int32_t>(kThresholdValueOffset, kNoThreshold);
        // The search starts at -1, so records without a value, which read as -1, never raise it.
        // Values 3, 10 and 7 give 10.
        if (value > miHighestThreshold)
            miHighestThreshold = value;
    }
}

void CounterTrigger::PostInit()
{
    if (!Persists())
        return;
    if (const uint8_t* saved = TriggerHelper::GetCommitted(TriggerHelper::kStateRecordSize))
        miCounter = static_cast<int32_t>(TriggerHelper::ReadU32(saved));
}

uint32_t CounterTrigger::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionIncrement:
        AdjustCounter(1);
        TriggerHelper::Fire(GetArgs(), kIncrementListOffset);
        return 1;
    case kActionDecrement:
        AdjustCounter(-1);
        // Fires after any threshold lists, and also when a plain counter at 0 did not move.
        TriggerHelper::Fire(GetArgs(), kDecrementListOffset);
        return 1;
    case kActionReset:
        // A change of 0 fires the thresholds of 0 whatever their direction.
        miCounter = 0;
        AdjustCounter(0);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t CounterTrigger::HandleMessage(uint32_t id, void* data)
{
    if (id != TriggerHelper::kMsgCheckpointReached)
        return BaseLogic::HandleMessage(id, data);
    // The message counts as handled even when nothing is saved.
    if (!Persists())
        return 1;
    if (uint8_t* memory = TriggerHelper::GetMemory(TriggerHelper::kStateRecordSize))
        TriggerHelper::WriteU32(memory, static_cast<uint32_t>(miCounter));
    return 1;
}

void CounterTrigger::AdjustCounter(int32_t delta)
{
    // A plain counter at 0 ignores a decrement before the threshold scan, so thresholds of 0 do
    // not fire again.
    if (miCounter == 0 && delta < 0 && !mbLooping)
        return;
    // Wraps like the 32-bit counter it is: a value restored from the save
    // file may sit at either end of the range.
    miCounter = static_cast<int32_t>(static_cast<uint32_t>(miCounter) + static_cast<uint32_t>(delta));
    // With a highest threshold of 3, counting up from 3 gives 4 and wraps to 0, and counting down
    // from 0 gives -1 and wraps to 3.
    if (mbLooping) {
        if (miCounter < 0)
            miCounter = miHighestThreshold;
        else if (miCounter > miHighestThreshold)
            miCounter = 0;
    } else if (miCounter < 0) {
        // Reached through a negative restored value or an overflow: 2147483647 plus 1 wraps
        // negative and ends at 0.
        miCounter = 0;
    }
    const BaseArgs* args = GetArgs();
    const unsigned count = TriggerHelper::SubRecordCount(args, kThresholdsOffset);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* threshold = TriggerHelper::SubRecord(args, kThresholdsOffset, i);
        // Only an exact match counts. Several records may share a value, and they fire in record
        // order.
        if (threshold->ReadField<int32_t>(kThresholdValueOffset, kNoThreshold) != miCounter)
            continue;
        // Direction follows the requested change, not the resulting values: a looping counter
        // wrapping from 3 to 0 on an increment still counts as going up.
        if (DirectionAllows(threshold->ReadField<uint32_t>(kThresholdDirectionOffset, DIRECTION_ANY), delta))
            TriggerHelper::Fire(args, threshold, kThresholdListOffset);
    }
}

bool CounterTrigger::Persists() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr && args->ReadField<uint32_t>(kPersistOffset, 0) != 0;
}
