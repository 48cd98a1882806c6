#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectNPCModel.h"

#include <cstring>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"

namespace {

using Args = CompositeObjectNPCModel::Args;
using Entry = CompositeObjectNPCModel::Entry;
using Array = GLArgBlockArray<BaseArgs>;
constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;
constexpr uint32_t kMissing = GLAPI3dObj::kNoIndex;

// The block array at offset of record; null when its header lies outside.
// Nested arrays keep their elements anywhere in the model block, so every
// array is checked against the block, not against the record holding it.
const Array* ArrayAt(const BaseArgs& record, size_t offset)
{
    if (!record.Covers(offset, sizeof(Array)))
        return nullptr;
    return reinterpret_cast<const Array*>(reinterpret_cast<const uint8_t*>(&record) + offset);
}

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
    if (crc == CompositeObjectNPCModel::kNoName)
        return kMissing;
    return gpAPI3dObj->FindMaterialIndexFromCRC(kSelf, nullptr, crc);
}

} // namespace

uint32_t CompositeObjectNPCModelCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectNPCModel, Args>(buffer, args);
}

CompositeObjectNPCModel::CompositeObjectNPCModel(const Args* args) : CompositeObjectBaseModule(0, 1), mpArgs(args) {}

CompositeObjectNPCModel::~CompositeObjectNPCModel()
{
    if (mhGeometry != kNoResourceHandle)
        gpAPIResource->UnloadDiscardableData(mhGeometry);
    if (mhAuxGeometry != kNoResourceHandle)
        gpAPIResource->UnloadDiscardableData(mhAuxGeometry);
}

void CompositeObjectNPCModel::PostInit()
{
    if (mpArgs == nullptr)
        return;
    const ResourceHandle resource =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, mpArgs->ReadField<uint32_t>(kArgResource, kNoName));
    const BaseArgs* block = nullptr;
    const uint32_t blocks = gpAPIResource->GetParamBlockCount(resource);
    for (uint32_t i = 0; i < blocks && block == nullptr; ++i) {
        const GLParamBlock* candidate = gpAPIResource->GetParamBlock(resource, i);
        const BaseArgs* data = candidate != nullptr ? candidate->GetData() : nullptr;
        if (data != nullptr && data->muiSize >= BaseArgs::kHeaderSize && data->muiTypeId == kModelBlockType)
            block = data;
    }
    if (block == nullptr)
        return;

    const int32_t seed = mpArgs->ReadField<int32_t>(kArgSeed, 0);
    uint32_t start = static_cast<uint32_t>(seed);
    if (seed <= 0) {
        start = gpAPIGameObj->GetGameObjCRC(kSelf, nullptr);
        if (start == kNoName) {
            const char* name = gpAPIGameObj->GetObjName(kSelf, nullptr);
            start = gpAPIString->GenerateCRC(name != nullptr ? name : "");
        }
    }
    mRand.SetSeed(start);

    if (const Entry* entry = DrawEntry(*block, kModelEntries)) {
        mhGeometry = LoadGeometry(*block, *entry);
        gpAPI3dObj->SetGeometry(kSelf, nullptr, mhGeometry);
        InitModelVariation(*block, *entry);
    }
    if (CountAt(*block, *block, kAuxEntries) != 0) {
        gpAPI3dObj->SetGeomCount(kSelf, nullptr, gpAPI3dObj->GetGeomCount(kSelf, nullptr) + 1);
        if (const Entry* entry = DrawEntry(*block, kAuxEntries)) {
            mhAuxGeometry = LoadGeometry(*block, *entry);
            gpAPI3dObj->AddAuxGeometry(kSelf, nullptr, mhAuxGeometry);
            InitModelVariation(*block, *entry);
        }
    }
}

const Entry* CompositeObjectNPCModel::DrawEntry(const BaseArgs& block, size_t offset)
{
    const unsigned count = CountAt(block, block, offset);
    if (count == 0)
        return nullptr;
    return static_cast<const Entry*>(ElementAt(block, block, offset, Draw() % count));
}

ResourceHandle CompositeObjectNPCModel::LoadGeometry(const BaseArgs& block, const Entry& entry)
{
    const ResourceHandle geometry = gpAPIResource->FindResourceFromCRC(
        CM_RESOURCE_GEOMETRY, Field<uint32_t>(block, entry, kEntryGeometry, kNoName));
    gpAPIResource->LoadDiscardableData(geometry);
    return geometry;
}

void CompositeObjectNPCModel::InitModelVariation(const BaseArgs& block, const Entry& entry)
{
    const unsigned swaps = CountAt(block, entry, kEntrySwaps);
    for (unsigned i = 0; i < swaps; ++i) {
        const BaseArgs* swap = ElementAt(block, entry, kEntrySwaps, i);
        const uint32_t a = Material(Field<uint32_t>(block, *swap, kSwapA, kNoName));
        const uint32_t b = Material(Field<uint32_t>(block, *swap, kSwapB, kNoName));
        if (a != kMissing && b != kMissing)
            gpAPI3dObj->MaterialSwap(kSelf, nullptr, b, a);
    }

    const unsigned sets = CountAt(block, entry, kEntryHiddenSets);
    if (sets != 0) {
        const BaseArgs* set = ElementAt(block, entry, kEntryHiddenSets, Draw() % sets);
        // The set's materials: a plain array of u32 names.
        uint16_t at = 0;
        uint16_t count = 0;
        const uint8_t* field = reinterpret_cast<const uint8_t*>(set) + kHiddenMaterials;
        if (set->Covers(kHiddenMaterials, 2 * sizeof(uint16_t)) && block.Contains(field, 2 * sizeof(uint16_t))) {
            std::memcpy(&at, field, sizeof(at));
            std::memcpy(&count, field + sizeof(at), sizeof(count));
            const uint8_t* names = field + at;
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
    }

    const unsigned accessories = CountAt(block, entry, kEntryAccessories);
    for (unsigned i = 0; i < accessories; ++i) {
        const BaseArgs* accessory = ElementAt(block, entry, kEntryAccessories, i);
        const float fraction = static_cast<float>(Draw()) * kDrawFraction;
        if (fraction > Field<float>(block, *accessory, kAccessoryChance, 0.0f))
            continue;
        const GameObjHandle source = gpAPIGameObj->FindGameObjFromCRC(
            GAMEOBJ_3DOBJ, Field<uint32_t>(block, *accessory, kAccessoryObject, kNoName));
        const GameObjHandle copy = gpAPIGameObj->Copy(source, nullptr, nullptr, kCopyFlags);
        if (copy == kNoGameObjHandle)
            continue;
        if (gpAPIGameObj->IsActive(kSelf, nullptr))
            gpAPIGameObj->Activate(copy, nullptr, GLAPIGameObj::kActivateOn);
        gpAPIGameObj->AddGroupMask(copy, nullptr, kAccessoryGroup);
        const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(
            kSelf, nullptr, Field<uint32_t>(block, *accessory, kAccessoryBone, kNoName));
        gpAPI3dObj->AddChild(kSelf, nullptr, copy, nullptr, bone);
    }
}
