/*
 * Fills a small table of values from the calling object's parameter block in Init, changes it
 * through HandleAction and reads it through HandleMessage. The module stores the values but not
 * their keys, so a set action searches the block for its key again. Position i in maValues must
 * therefore stay the value of entry i in the block. Messages and actions that don't concern the
 * table go on to InteractiveObjectModule.
 */
#include "Gamelogic/BaseGameplay/Objects/WebSensorModule.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"

namespace {

constexpr uint32_t kNoKey = 0xFFFFFFFFu;

} // namespace

const BaseArgs* WebSensorModule::OwnerBlock()
{
    const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(TriggerHelper::kSelf, nullptr, 0));
    return block != nullptr ? block->GetData() : nullptr;
}

// A block with more entries than the table holds keeps only the first ones.
void WebSensorModule::Init(const BaseArgs* args, bool enabled)
{
    InteractiveObjectModule::Init(args, &enabled);
    const BaseArgs* block = OwnerBlock();
    const unsigned count = TriggerHelper::SubRecordCount(block, kBlockEntries);
    muiValueCount = count < kMaxValues ? count : kMaxValues;
    for (uint32_t i = 0; i < muiValueCount; ++i) {
        const BaseArgs* entry = TriggerHelper::SubRecord(block, kBlockEntries, i);
        // An entry that can't be read still takes its place with 0, so the values after it keep
        // their index.
        maValues[i] = entry != nullptr ? entry->ReadField<uint32_t>(kEntryValue, 0) : 0;
    }
}

uint32_t WebSensorModule::GetValue(uint32_t index) const
{
    BU_ASSERT(muiValueCount <= kMaxValues, "web sensor values overrun the table");
    return index < muiValueCount ? maValues[index] : 0;
}

uint32_t WebSensorModule::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgGetValue)
        return InteractiveObjectModule::HandleMessage(id, data);
    // A missing payload gives 0, which the caller can't tell from a stored 0 or an index past the
    // end.
    return data != nullptr ? GetValue(*static_cast<const uint32_t*>(data)) : 0;
}

uint32_t WebSensorModule::HandleAction(const ActionContext* context)
{
    if (TriggerHelper::ActionId(context) == kActionSetValue) {
        const uint32_t key = TriggerHelper::ActionField(context, kActionKey, kNoKey);
        const BaseArgs* block = OwnerBlock();
        for (uint32_t i = 0; i < muiValueCount; ++i) {
            const BaseArgs* entry = TriggerHelper::SubRecord(block, kBlockEntries, i);
            if (entry == nullptr || entry->ReadField<uint32_t>(kEntryKey, kNoKey) != key)
                continue;
            // Only the copy in maValues changes, so another Init brings back the block's value.
            maValues[i] = TriggerHelper::ActionField(context, kActionValue, 0);
            return 1;
        }
    }
    return InteractiveObjectModule::HandleAction(context);
}
