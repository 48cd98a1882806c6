/*
 * Fetches values from one construction record by byte offset and turns names found there into
 * handles. U32 underlies the name, link and array readers, so a null record gives them the same
 * fallback as a missing word. Links and arrays start from a packed word whose low 16 bits are a
 * distance from the field itself, which is why offset is added again when an address is formed.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/BossArgsReader.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Main/Math/DDT.h"

namespace {

constexpr uint32_t kLinkMask = 0xFFFFu;
constexpr uint32_t kCountShift = 16;

} // namespace

uint32_t BossArgsReader::U32(size_t offset, uint32_t fallback) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, fallback) : fallback;
}

float BossArgsReader::F32(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<float>(offset, 0.0f) : 0.0f;
}

GameObjHandle BossArgsReader::Object(size_t offset, GameObjectTypes_e type) const
{
    const uint32_t name = U32(offset, kNoName);
    return name != kNoName ? gpAPIGameObj->FindGameObjFromCRC(type, name) : kNoGameObjHandle;
}

ResourceHandle BossArgsReader::Animation(size_t offset) const
{
    const uint32_t name = U32(offset, kNoName);
    return name != kNoName ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name) : kNoResourceHandle;
}

uint32_t BossArgsReader::Bone(size_t offset, GameObjHandle object) const
{
    return gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, U32(offset, kNoName));
}

const BaseArgs* BossArgsReader::Record(size_t offset, size_t minSize) const
{
    const uint32_t link = U32(offset, 0) & kLinkMask;
    if (link == 0 || mpArgs == nullptr)
        return nullptr;
    // A field at offset 0x10 holding link 0x20 leads to byte 0x30 of the arguments; link 0 means
    // no record.
    const auto* record = reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(mpArgs) + offset + link);
    // The header must lie inside before muiSize can be read, and muiSize is needed to check the
    // whole record.
    if (!mpArgs->Contains(record, BaseArgs::kHeaderSize))
        return nullptr;
    if (record->muiSize < minSize || !mpArgs->Contains(record, record->muiSize))
        return nullptr;
    return record;
}

uint32_t BossArgsReader::ArrayCount(size_t offset) const
{
    const uint32_t field = U32(offset, 0);
    // 0x00030008 packs three words starting 8 bytes past the field.
    const uint32_t link = field & kLinkMask;
    const uint32_t count = field >> kCountShift;
    if (link == 0 || count == 0)
        return 0;
    const auto* first = reinterpret_cast<const uint8_t*>(mpArgs) + offset + link;
    uint32_t inside = 0;
    // Counting stops at the first word outside, so a stated count of 3 with room for two gives 2.
    while (inside < count && mpArgs->Contains(first + inside * sizeof(uint32_t), sizeof(uint32_t)))
        ++inside;
    return inside;
}

uint32_t BossArgsReader::ArrayWord(size_t offset, uint32_t i) const
{
    // An index below ArrayCount also proves that mpArgs and the link are not null, so neither is
    // tested again.
    if (i >= ArrayCount(offset))
        return kNoName;
    const uint32_t link = U32(offset, 0) & kLinkMask;
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(mpArgs) + offset + link + i * sizeof(uint32_t), sizeof(word));
    return word;
}

float BossArgsReader::Difficulty(size_t offset, float fallback) const
{
    // DDT::GetVar takes the record by reference, so a null mpArgs has to leave here.
    if (mpArgs == nullptr || !mpArgs->Covers(offset, sizeof(uint32_t)))
        return fallback;
    const auto& values =
        *reinterpret_cast<const GLArgMultiValue<float, 1>*>(reinterpret_cast<const uint8_t*>(mpArgs) + offset);
    return DDT::GetVar(values, *mpArgs, fallback);
}

int BossArgsReader::DifficultyInt(size_t offset, int fallback) const
{
    if (mpArgs == nullptr || !mpArgs->Covers(offset, sizeof(uint32_t)))
        return fallback;
    const auto& values =
        *reinterpret_cast<const GLArgMultiValue<int, 1>*>(reinterpret_cast<const uint8_t*>(mpArgs) + offset);
    return DDT::GetVar(values, *mpArgs, fallback);
}
