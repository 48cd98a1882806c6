/*
 * Picks the object's look once, in PostInit: it finds the block of the right type in a parameter
 * resource, seeds the generator, then draws a main entry and, where the block lists some, an
 * auxiliary one. The same generator is handed to the draws and the variation steps in turn, so
 * their order has to stay as it is for a seed to keep its look. The loaded geometries are held as
 * handles until the destructor unloads them.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectNPCModel.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectNPCModel::Args;
using Entry = CompositeObjectNPCModel::Entry;

} // namespace

uint32_t CompositeObjectNPCModelCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectNPCModel, Args>(buffer, args);
}

CompositeObjectNPCModel::CompositeObjectNPCModel(const Args* args) : CompositeObjectBaseModule(0, 1), mpArgs(args) {}

CompositeObjectNPCModel::~CompositeObjectNPCModel()
{
    // A handle is still kNoResourceHandle when PostInit returned early or drew no entry, so each
    // one is tested by itself.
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
    // Stops at the first block that fits. The size is tested before the type, so a block shorter
    // than a header is passed over without a look at its type.
    for (uint32_t i = 0; i < blocks && block == nullptr; ++i) {
        const GLParamBlock* candidate = gpAPIResource->GetParamBlock(resource, i);
        const BaseArgs* data = candidate != nullptr ? candidate->GetData() : nullptr;
        if (data != nullptr && data->muiSize >= BaseArgs::kHeaderSize && data->muiTypeId == kModelBlockType)
            block = data;
    }
    if (block == nullptr)
        return;

    // A missing seed field reads 0. Seeding has to come before the first draw, as everything after
    // it works from mRand.
    mRand.SetSeed(ModelVariationHelper::StartSeed(mpArgs->ReadField<int32_t>(kArgSeed, 0)));
    if (const Entry* entry = ModelVariationHelper::DrawEntry(*block, ModelVariationHelper::kModelEntries, mRand)) {
        mhGeometry = ModelVariationHelper::LoadGeometry(*block, *entry);
        gpAPI3dObj->SetGeometry(kSelf, nullptr, mhGeometry);
        ModelVariationHelper::InitModelVariation(*block, *entry, mRand);
    }
    // A block without auxiliary entries leaves the geometry count alone. Otherwise it is raised
    // before the geometry is added, for example from 1 to 2.
    if (ModelVariationHelper::CountEntries(*block, ModelVariationHelper::kAuxEntries) != 0) {
        gpAPI3dObj->SetGeomCount(kSelf, nullptr, gpAPI3dObj->GetGeomCount(kSelf, nullptr) + 1);
        if (const Entry* entry = ModelVariationHelper::DrawEntry(*block, ModelVariationHelper::kAuxEntries, mRand)) {
            mhAuxGeometry = ModelVariationHelper::LoadGeometry(*block, *entry);
            gpAPI3dObj->AddAuxGeometry(kSelf, nullptr, mhAuxGeometry);
            ModelVariationHelper::InitModelVariation(*block, *entry, mRand);
        }
    }
}
