/*
 * Moves a logic module from one owner to another and looks up the record behind a parameter block.
 */
#include "Gamelogic/Common/FX/MovingObject/FXModule.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Main/SelfHandle.h"

void FXModule::RegisterModuleOwner(BaseObject* owner)
{
    if (owner == GetOwner() && (owner == nullptr || IsRegisteredWithOwner()))
        return;
    // A module still held by another owner must leave it first; a null owner therefore only
    // unregisters.
    if (IsRegisteredWithOwner())
        UnregisterOwner(kSelf);
    if (owner != nullptr)
        RegisterOwner(owner, nullptr, kSelf);
}

const BaseArgs* FXModule::ParamBlockArgs(GameObjHandle object, uint32_t index)
{
    const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(object, nullptr, index));
    return block != nullptr ? block->GetData() : nullptr;
}
