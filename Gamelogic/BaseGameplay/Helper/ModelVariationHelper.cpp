/*
 * Picks a look from a model-variation block and applies it to the running object. DrawEntry
 * chooses the look, LoadGeometry fetches its geometry, and InitModelVariation swaps materials,
 * hides one set and attaches accessories. The random choices come from the generator passed in, so
 * both its seed and the order of the draws decide the result; an added or removed draw changes
 * those after it. The local helpers take the block along with the nested record because array
 * contents are checked against the block.
 */
#include "Gamelogic/BaseGameplay/Helper/ModelVariationHelper.h"

#include <cstring>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Entry = ModelVariationHelper::Entry;
using Array = GLArgBlockArray<BaseArgs>;
constexpr uint32_t kMissing = GLAPI3dObj::kNoIndex;
constexpr uint32_t kNoName = ModelVariationHelper::kNoName;

// The block array at offset of record; null when its header lies outside.
// Nested arrays keep their elements anywhere in the model block, so every
// array is checked against the block, not against the record holding it.
const Array* ArrayAt(const BaseArgs& record, size_t offset)
{
    if (!record.Covers(offset, sizeof(Array)))
        return nullptr;
    return reinterpret_cast<const Array*>(reinterpret_cast<const uint8_t*>(&record) + offset);
}

// An array whose header the record does not cover counts as empty, so loops over it do not run.
unsigned CountAt(const BaseArgs& block, const BaseArgs& record, size_t offset)
{
    const Array* array = ArrayAt(record, offset);
    return array != nullptr ? array->GetCount(block) : 0;
}

const BaseArgs* ElementAt(const BaseArgs& block, const BaseArgs& record, size_t offset, unsigned i)
{
    const Array* array = ArrayAt(record, offset);
    return array != nullptr ? array->Get(block, i) : nullptr;
}

// A field of record, a nested record of block: fallback unless both the
// record's size and the block cover it.
template <class T>
T Field(const BaseArgs& block, const BaseArgs& record, size_t offset, T fallback)
{
    if (!block.Contains(reinterpret_cast<const uint8_t*>(&record) + offset, sizeof(T)))
        return fallback;
    return record.ReadField<T>(offset, fallback);
}

// The material index of crc on the object, kMissing for -1 or none.
uint32_t Material(uint32_t crc)
{
    if (crc == kNoName)
        return kMissing;
    return gpAPI3dObj->FindMaterialIndexFromCRC(kSelf, nullptr, crc);
}

void SwapMaterials(const BaseArgs& block, const Entry& entry)
{
    const unsigned swaps = CountAt(block, entry, ModelVariationHelper::kEntrySwaps);
    for (unsigned i = 0; i < swaps; ++i) {
        const BaseArgs* swap = ElementAt(block, entry, ModelVariationHelper::kEntrySwaps, i);
        const uint32_t a = Material(Field<uint32_t>(block, *swap, ModelVariationHelper::kSwapA, kNoName));
        const uint32_t b = Material(Field<uint32_t>(block, *swap, ModelVariationHelper::kSwapB, kNoName));
        // Both names must resolve; a swap with one unknown material is dropped whole.
        if (a != kMissing && b != kMissing)
            gpAPI3dObj->MaterialSwap(kSelf, nullptr, b, a);
    }
}

void HideMaterialSet(const BaseArgs& block, const Entry& entry, RandGen& rand)
{
    const unsigned sets = CountAt(block, entry, ModelVariationHelper::kEntryHiddenSets);
    // Leaving before the draw avoids a remainder by zero and takes no number from the generator,
    // so the accessory rolls then start one draw earlier.
    if (sets == 0)
        return;
    // The remainder picks the set: a draw of 7 with 3 sets gives set 1.
    const BaseArgs* set = ElementAt(block, entry, ModelVariationHelper::kEntryHiddenSets, rand.Rand() % sets);
    // The set's materials: a plain array of u32 names.
    constexpr size_t kOffset = ModelVariationHelper::kHiddenMaterials;
    uint16_t at = 0;
    uint16_t count = 0;
    const uint8_t* field = reinterpret_cast<const uint8_t*>(set) + kOffset;
    // The array header is two 16-bit values, an offset and a count. Both must lie inside the set
    // and the block before they are read.
    if (!set->Covers(kOffset, 2 * sizeof(uint16_t)) || !block.Contains(field, 2 * sizeof(uint16_t)))
        return;
    std::memcpy(&at, field, sizeof(at));
    std::memcpy(&count, field + sizeof(at), sizeof(count));
    // The offset counts from the header itself, so 4 means that the names follow directly behind
    // it.
    const uint8_t* names = field + at;
    // A list that runs past the block is dropped whole, not cut short.
    if (!block.Contains(names, size_t{count} * sizeof(uint32_t)))
        count = 0;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t crc = kNoName;
        std::memcpy(&crc, names + size_t{i} * sizeof(uint32_t), sizeof(crc));
        const uint32_t material = Material(crc);
        if (material != kMissing)
            gpAPI3dObj->MaterialSetEnable(kSelf, nullptr, material, false);
    }
}

void AttachAccessories(const BaseArgs& block, const Entry& entry, RandGen& rand)
{
    const unsigned accessories = CountAt(block, entry, ModelVariationHelper::kEntryAccessories);
    for (unsigned i = 0; i < accessories; ++i) {
        const BaseArgs* accessory = ElementAt(block, entry, ModelVariationHelper::kEntryAccessories, i);
        // Every accessory takes one draw, whether or not it ends up attached, so a failed roll
        // does not shift the later ones. A draw of 16384 gives about 0.5: a chance of 0.6 attaches
        // the accessory, 0.4 skips it.
        const float fraction = static_cast<float>(rand.Rand()) * ModelVariationHelper::kDrawFraction;
        if (fraction > Field<float>(block, *accessory, ModelVariationHelper::kAccessoryChance, 0.0f))
            continue;
        const GameObjHandle source = gpAPIGameObj->FindGameObjFromCRC(
            GAMEOBJ_3DOBJ, Field<uint32_t>(block, *accessory, ModelVariationHelper::kAccessoryObject, kNoName));
        // A copy is attached, not the object found, so several owners can use the same source.
        const GameObjHandle copy = gpAPIGameObj->Copy(source, nullptr, nullptr, ModelVariationHelper::kCopyFlags);
        if (copy == kNoGameObjHandle)
            continue;
        // An active owner activates the copy at once; otherwise this code leaves the copy's state
        // as Copy made it.
        if (gpAPIGameObj->IsActive(kSelf, nullptr))
            gpAPIGameObj->Activate(copy, nullptr, GLAPIGameObj::kActivateOn);
        gpAPIGameObj->AddGroupMask(copy, nullptr, ModelVariationHelper::kAccessoryGroup);
        const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(
            kSelf, nullptr, Field<uint32_t>(block, *accessory, ModelVariationHelper::kAccessoryBone, kNoName));
        gpAPI3dObj->AddChild(kSelf, nullptr, copy, nullptr, bone);
    }
}

} // namespace

uint32_t ModelVariationHelper::StartSeed(int32_t seedArgument)
{
    if (seedArgument > 0)
        return static_cast<uint32_t>(seedArgument);
    const uint32_t name = gpAPIGameObj->GetGameObjCRC(kSelf, nullptr);
    if (name != kNoName)
        return name;
    const char* text = gpAPIGameObj->GetObjName(kSelf, nullptr);
    return gpAPIString->GenerateCRC(text != nullptr ? text : "");
}

unsigned ModelVariationHelper::CountEntries(const BaseArgs& block, size_t offset)
{
    // The block is passed as its own record because the lists of looks are fields of the block
    // itself.
    return CountAt(block, block, offset);
}

const Entry* ModelVariationHelper::DrawEntry(const BaseArgs& block, size_t offset, RandGen& rand)
{
    const unsigned count = CountAt(block, block, offset);
    // An empty list returns before the draw, leaving the generator where it was.
    if (count == 0)
        return nullptr;
    // The cast relies on Entry adding no fields to BaseArgs.
    return static_cast<const Entry*>(ElementAt(block, block, offset, rand.Rand() % count));
}

ResourceHandle ModelVariationHelper::LoadGeometry(const BaseArgs& block, const Entry& entry)
{
    const ResourceHandle geometry = gpAPIResource->FindResourceFromCRC(
        CM_RESOURCE_GEOMETRY, Field<uint32_t>(block, entry, kEntryGeometry, kNoName));
    gpAPIResource->LoadDiscardableData(geometry);
    // The geometry is not put on the object here; the caller gets the handle for that.
    return geometry;
}

void ModelVariationHelper::InitModelVariation(const BaseArgs& block, const Entry& entry, RandGen& rand)
{
    // Swaps draw nothing, the hidden set takes at most one draw and the accessories one each.
    // Exchanging the last two steps would change the looks that a given seed produces.
    SwapMaterials(block, entry);
    HideMaterialSet(block, entry, rand);
    AttachAccessories(block, entry, rand);
}
