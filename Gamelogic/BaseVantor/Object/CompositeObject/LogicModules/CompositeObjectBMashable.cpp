/*
 * Finds the encounter's data inside the composite object's parameter block and hands it to the
 * shared button-mash module, which then runs on layer 0.
 */
#include "Gamelogic/BaseVantor/Object/CompositeObject/LogicModules/CompositeObjectBMashable.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/SelfHandle.h"

const ParamDescBlocks::ButtonMashableArgs* ParamDescBlocks::CompositeObjectBMashableArgs::GetMashData() const
{
    // The offset counts from its own field: a value of 8 puts the block at byte 12 + 8 = 20.
    const uint16_t relative = ReadField<uint16_t>(kMashData, 0);
    if (relative == 0)
        return nullptr;
    const auto* block =
        reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(this) + kMashData + relative);
    // The header must be known to lie inside the record before muiSize may be read from it; the
    // second test then covers the whole block.
    if (!Contains(block, kHeaderSize) || !Contains(block, block->muiSize))
        return nullptr;
    return static_cast<const ButtonMashableArgs*>(block);
}

CompositeObjectBMashable::CompositeObjectBMashable(const Args* args)
    : CompositeObjectBaseModule(kNoStates, kOneLayer), mpArgs(args)
{}

CompositeObjectBMashable::~CompositeObjectBMashable() = default;

void CompositeObjectBMashable::OnModuleRegistered()
{
    if (mpArgs == nullptr)
        return;
    mModule.RegisterOwner(this, nullptr, kSelf);
    mModule.Bind(GLAPIGameObj::GetGameObj(kSelf, nullptr), mpArgs->GetMashData());
    SetNextModule(&mModule, kMashLayer);
}
