/*
 * Attaches a human backpack module to layer 1 of a composite object and passes it this module's
 * own argument block; the wrapper itself registers no states.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHumanBackPack.h"

#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Main/SelfHandle.h"

uint32_t CompositeObjectHumanBackPackCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectHumanBackPack, CompositeObjectHumanBackPack::Args>(buffer, args);
}

CompositeObjectHumanBackPack::CompositeObjectHumanBackPack(const Args* args)
    : CompositeObjectBaseModule(0, kLayerCount), mpArgs(args)
{}

void CompositeObjectHumanBackPack::OnModuleRegistered()
{
    // Owner and layer are set first, so the module is attached before Init hands it the block.
    mModule.RegisterOwner(this, nullptr, kSelf);
    SetNextModule(&mModule, kModuleLayer);
    mModule.Init(mpArgs);
}
