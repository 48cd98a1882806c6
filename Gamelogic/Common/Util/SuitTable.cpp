#include "Gamelogic/Common/Util/SuitTable.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Util/LevelUtil.h"

namespace {

constexpr uint32_t kArrayOffset = BaseArgs::kHeaderSize;
constexpr uint32_t kIdOffset = 12;
constexpr uint32_t kResourceOffset = 16;

using Records = GLArgBlockArray<BaseArgs>;

// A word of one record, read only when it lies inside the table.
uint32_t ReadWord(const BaseArgs& table, const BaseArgs& record, uint32_t offset, uint32_t fallback)
{
    const uint8_t* at = reinterpret_cast<const uint8_t*>(&record) + offset;
    if (!table.Contains(at, sizeof(uint32_t)))
        return fallback;
    return record.ReadField<uint32_t>(offset, fallback);
}

// The word at answerOffset of the first record whose word at keyOffset is
// key, else of the first record; fallback without a table or records.
uint32_t Lookup(uint32_t keyOffset, uint32_t key, uint32_t answerOffset, uint32_t fallback)
{
    const BaseArgs* table = LevelUtil::FindBlock(SuitTable::kBlockName);
    if (table == nullptr || !table->Covers(kArrayOffset, sizeof(Records)))
        return fallback;
    const auto* records = reinterpret_cast<const Records*>(reinterpret_cast<const uint8_t*>(table) + kArrayOffset);
    const unsigned count = records->GetCount(*table);
    if (count == 0)
        return fallback;
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs& record = *records->Get(i);
        if (ReadWord(*table, record, keyOffset, ~key) == key)
            return ReadWord(*table, record, answerOffset, fallback);
    }
    return ReadWord(*table, *records->Get(0), answerOffset, fallback);
}

} // namespace

uint32_t SuitTable::FindSuitId(uint32_t resource)
{
    return Lookup(kResourceOffset, resource, kIdOffset, kNoSuitId);
}

uint32_t SuitTable::FindResource(uint32_t suitId)
{
    return Lookup(kIdOffset, suitId, kResourceOffset, kNoResource);
}
