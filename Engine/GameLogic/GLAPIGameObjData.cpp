// Data slots of the GameObj family: the object's parameter blocks, the
// discardable data of the resources it uses, and the render-position
// override.
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGameObjWalk.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"

namespace {

// Discardable data asked for by game code: not lasting, at the default
// priority, through the loader's queue.
constexpr bool kLasting = false;
constexpr unsigned int kDefaultPriority = 0;
constexpr bool kQueued = true;

// Null covers two cases the callers can't tell apart: no object was found, or the object has no
// parameter blocks. Only the first object found is looked at.
const GLParamBlockArray* ParamBlocksOf(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    return object != nullptr ? object->paramBlocks : nullptr;
}

// A present block's first word; 0 without one.
unsigned int FirstWord(const GLParamBlock* block)
{
    return block != nullptr ? block->GetData()->muiSize : 0;
}

} // namespace

// Same lookup as GetParamBlock_Deprecated with the index fixed at 0. A result of 0 can mean no
// object, no block, or a block whose first word is 0.
unsigned int GLAPIGameObj::GetParamBlock_Deprecated1(GameObjHandle handle, GetObjParams* params)
{
    return FirstWord(GLParamBlockArray::GetPresentBlock(ParamBlocksOf(handle, params), 0));
}

unsigned int GLAPIGameObj::GetParamBlock_Deprecated(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    return FirstWord(GLParamBlockArray::GetPresentBlock(ParamBlocksOf(handle, params), index));
}

unsigned int GLAPIGameObj::GetParamBlockCount(GameObjHandle handle, GetObjParams* params)
{
    const GLParamBlockArray* array = ParamBlocksOf(handle, params);
    return array != nullptr ? array->GetCount() : 0;
}

unsigned int GLAPIGameObj::FindParamBlockIndexFromCRC(GameObjHandle handle, GetObjParams* params, unsigned int crc)
{
    const GLParamBlockArray* array = ParamBlocksOf(handle, params);
    // A missing array gives kNotFound rather than 0, because 0 is a usable index:
    // GetParamBlock_Deprecated1 reads that very slot.
    return array != nullptr ? static_cast<unsigned int>(array->FindParamBlockIndexFromCRC(crc)) : kNotFound;
}

// Hands out the address of the block itself, untyped, where the deprecated getters return a word
// read through GetData().
const void* GLAPIGameObj::GetParamBlock(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    return GLParamBlockArray::GetPresentBlock(ParamBlocksOf(handle, params), index);
}

// Acts on the objects the walk visits, while the queries here use just the first one. As the
// request is queued, the data may still be pending on return; IsUsedResourcesDiscardableDataLoaded
// reports the state.
void GLAPIGameObj::LoadUsedResourcesDiscardableData(GameObjHandle handle, GetObjParams* params)
{
    GLForEachGameObj(handle, params, [](GOGameObj* object) {
        object->LoadUsedResourcesDiscardableData(kLasting, kDefaultPriority, kQueued);
    });
}

void GLAPIGameObj::UnloadUsedResourcesDiscardableData(GameObjHandle handle, GetObjParams* params)
{
    // Passes the same kLasting as the load, so the two requests stay paired; change them together.
    GLForEachGameObj(handle, params, [](GOGameObj* object) { object->UnloadUsedResourcesDiscardableData(kLasting); });
}

bool GLAPIGameObj::IsUsedResourcesDiscardableDataLoaded(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    // False also when no object is found. True speaks for the first object alone, even if the load
    // was asked for several.
    return object != nullptr && object->IsUsedResourcesDiscardableDataLoaded();
}

void GLAPIGameObj::SetRenderPosOverrideMgr(GameObjHandle handle, GetObjParams* params)
{
    // With no object found the call is not skipped: the manager still receives what GLHandleOf
    // makes of null.
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->SetRenderPosOverrideMgr(GLHandleOf(GLFirstGameObj(handle, params)));
}

void GLAPIGameObj::SetEnableRenderPosOverride(GameObjHandle handle, GetObjParams* params, bool enabled)
{
    GLForEachGameObj(handle, params, [enabled](GOGameObj* object) {
        if (enabled)
            gpGameObjMgrPtr->AddRenderPosOverrideObj(object);
        else
            gpGameObjMgrPtr->RemoveRenderPosOverrideObj(object);
    });
}

// Fills just the slots defined here; InitPlacementSlots fills the placement ones in the same mAPI
// table.
void GLAPIGameObj::InitDataSlots()
{
    mAPI.LoadUsedResourcesDiscardableData = &LoadUsedResourcesDiscardableData;
    mAPI.UnloadUsedResourcesDiscardableData = &UnloadUsedResourcesDiscardableData;
    mAPI.IsUsedResourcesDiscardableDataLoaded = &IsUsedResourcesDiscardableDataLoaded;
    mAPI.GetParamBlock_Deprecated1 = &GetParamBlock_Deprecated1;
    mAPI.GetParamBlock_Deprecated = &GetParamBlock_Deprecated;
    mAPI.GetParamBlockCount = &GetParamBlockCount;
    mAPI.FindParamBlockIndexFromCRC = &FindParamBlockIndexFromCRC;
    mAPI.GetParamBlock = &GetParamBlock;
    mAPI.SetRenderPosOverrideMgr = &SetRenderPosOverrideMgr;
    mAPI.SetEnableRenderPosOverride = &SetEnableRenderPosOverride;
}
