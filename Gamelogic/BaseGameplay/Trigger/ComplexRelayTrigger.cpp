/*
 * Keeps one index into a table of action lists and fires the list it selects when told to. There
 * are no states and Init deactivates the object, so the work is done in the action and message
 * handlers. Init takes the index from the arguments, PostInit replaces it with a committed
 * checkpoint value if there is one, and later actions may change it.
 */
#include "Gamelogic/BaseGameplay/Trigger/ComplexRelayTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

BaseObject* GLInstanciateComplexRelayTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ComplexRelayTrigger>(args, first, second);
}

ComplexRelayTrigger::ComplexRelayTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    GLAPIGameObj::AddGroupMask(TriggerHelper::kSelf, nullptr, TriggerHelper::kGroupCheckpoint);
}

void ComplexRelayTrigger::Init()
{
    GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const int32_t initial = args->ReadField<int32_t>(kInitialIndexOffset, 0);
    const unsigned count = TriggerHelper::SubRecordCount(args, kListsOffset);
    // The sign is tested before the cast, since -1 would turn into 4294967295. With three lists, 0
    // to 2 are accepted; 3 or -1 leave the index at 0.
    if (initial >= 0 && static_cast<unsigned>(initial) < count)
        muiIndex = static_cast<uint32_t>(initial);
}

void ComplexRelayTrigger::PostInit()
{
    // The saved index is taken without a range check; Fire copes with one that selects no record.
    if (const uint8_t* saved = TriggerHelper::GetCommitted(TriggerHelper::kStateRecordSize))
        muiIndex = TriggerHelper::ReadU32(saved);
}

uint32_t ComplexRelayTrigger::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionSetIndex:
        // The current index is passed as the fallback value for the field.
        muiIndex = TriggerHelper::ActionField(context, kSetIndexField, muiIndex);
        return 1;
    case kActionFire:
        Fire();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t ComplexRelayTrigger::HandleMessage(uint32_t id, void* data)
{
    if (id != TriggerHelper::kMsgCheckpointReached)
        return BaseLogic::HandleMessage(id, data);
    Save();
    return 1;
}

void ComplexRelayTrigger::Fire() const
{
    const BaseArgs* args = GetArgs();
    const BaseArgs* record = TriggerHelper::SubRecord(args, kListsOffset, muiIndex);
    if (record != nullptr)
        TriggerHelper::Fire(args, record, kListRecordListOffset);
}

void ComplexRelayTrigger::Save() const
{
    if (uint8_t* memory = TriggerHelper::GetMemory(TriggerHelper::kStateRecordSize))
        TriggerHelper::WriteU32(memory, muiIndex);
}
