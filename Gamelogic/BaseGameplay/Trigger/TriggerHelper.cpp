/*
 * Gives the triggers checked access to their argument records, action lists and saved state. Typed
 * pointers into a record come from FieldAt, so a null or short record yields null, which the
 * callers turn into a count of 0 or a list that is not fired. Saved state is reached by messages
 * to the persistence manager, keyed by the name hash of the object whose logic is current, so a
 * trigger must ask for it from its own code.
 */
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"

#include <cstring>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr uint32_t kChoice0 = 0;
constexpr uint32_t kChoice1 = 1;

// The result points into the record itself and is valid only as long as the record is. All of T
// must fit, not just its first byte.
template <class T>
const T* FieldAt(const BaseArgs* record, size_t offset)
{
    if (record == nullptr || !record->Covers(offset, sizeof(T)))
        return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(record) + offset);
}

// A result of 0 does not tell a missing manager from a reply of 0, so the callers preset mpData to
// null and test that instead.
uint32_t SendToPersistence(uint32_t id, void* data)
{
    const GameObjHandle manager = PersistanceManager::smhMyHandle;
    if (gpAPILogic == nullptr || manager == kNoGameObjHandle)
        return 0;
    return gpAPILogic->SendMessage(manager, nullptr, id, data);
}

} // namespace

const TriggerHelper::ActionList* TriggerHelper::ListAt(const BaseArgs* record, size_t offset)
{
    return FieldAt<ActionList>(record, offset);
}

const TriggerHelper::SubRecords* TriggerHelper::SubRecordsAt(const BaseArgs* record, size_t offset)
{
    return FieldAt<SubRecords>(record, offset);
}

unsigned TriggerHelper::SubRecordCount(const BaseArgs* record, size_t offset)
{
    const SubRecords* array = SubRecordsAt(record, offset);
    return array != nullptr ? array->GetCount(*record) : 0;
}

const BaseArgs* TriggerHelper::SubRecord(const BaseArgs* record, size_t offset, unsigned i)
{
    const SubRecords* array = SubRecordsAt(record, offset);
    return array != nullptr ? array->Get(*record, i) : nullptr;
}

void TriggerHelper::Fire(const BaseArgs* outer, const BaseArgs* holder, size_t offset, ActionContext* context)
{
    const ActionList* list = ListAt(holder, offset);
    if (list == nullptr || outer == nullptr)
        return;
    TriggerUtil::SendActions(*outer, *list, context, TriggerDebugInfo{});
}

void TriggerHelper::FireChoice(const BaseArgs* record, uint32_t value, size_t value0List, size_t value1List,
                               GameObjHandle actor)
{
    // Tested first because the selection below takes anything but 0 for 1: a value of 2 would
    // otherwise fire value1List.
    if (value != kChoice0 && value != kChoice1)
        return;
    ActionContext context(actor, 0);
    Fire(record, value == kChoice0 ? value0List : value1List, &context);
}

uint32_t TriggerHelper::ActionId(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    return context->mpAction->muiTypeId;
}

uint32_t TriggerHelper::ActionField(const ActionContext* context, size_t offset, uint32_t fallback)
{
    if (context == nullptr || context->mpAction == nullptr)
        return fallback;
    return context->mpAction->ReadField<uint32_t>(offset, fallback);
}

const uint8_t* TriggerHelper::GetCommitted(uint32_t size)
{
    const uint32_t name = GLAPIGameObj::GetGameObjCRC(kSelf, nullptr);
    if (name == kNoName)
        return nullptr;
    // The size goes in as 0 and comes back with the answer. When 8 bytes are asked for, a 4-byte
    // record is turned down below.
    PersistanceManager::GetCommittedMemory_MsgData request{name, 0, nullptr};
    SendToPersistence(PersistanceManager::kMsgGetCommittedMemory, &request);
    if (request.mpData == nullptr || request.muiSize < size)
        return nullptr;
    return static_cast<const uint8_t*>(request.mpData);
}

uint8_t* TriggerHelper::GetMemory(uint32_t size)
{
    const uint32_t name = GLAPIGameObj::GetGameObjCRC(kSelf, nullptr);
    if (name == kNoName)
        return nullptr;
    // Here the size is an input, and mpData stays null when there is no manager to answer.
    PersistanceManager::GetMemory_MsgData request{name, size, nullptr};
    SendToPersistence(PersistanceManager::kMsgGetMemory, &request);
    return static_cast<uint8_t*>(request.mpData);
}

uint32_t TriggerHelper::ReadU32(const uint8_t* at)
{
    uint32_t value;
    // Copied as bytes, so the address needs no alignment.
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void TriggerHelper::WriteU32(uint8_t* at, uint32_t value)
{
    std::memcpy(at, &value, sizeof(value));
}

float TriggerHelper::ReadF32(const uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void TriggerHelper::WriteF32(uint8_t* at, float value)
{
    std::memcpy(at, &value, sizeof(value));
}

float TriggerHelper::RandRange(float min, float max)
{
    // The generator is shared, so each draw also shifts the numbers its other users get next.
    return MathUtil::smRandGen.Randf(min, max);
}
