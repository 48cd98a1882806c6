/*
 * Moves a module between owners, leaving the old one before it joins the new, so it never sits
 * registered under two.
 */
#include "Gamelogic/Common/FX/FXEmitterModule.h"

#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/SelfHandle.h"

void FXEmitterModule::RegisterEmitterModuleOwner(BaseObject* owner)
{
    if (owner == GetOwner() && (owner == nullptr || IsRegisteredWithOwner()))
        return;
    if (IsRegisteredWithOwner())
        UnregisterOwner(kSelf);
    if (owner != nullptr)
        RegisterOwner(owner, nullptr, kSelf);
}
