/*
 * Wraps the shared button-mash module in a level object: PostInit registers the owner, binds
 * object and data, then makes the module run in the executing slot.
 */
#include "Gamelogic/BaseVantor/Object/ButtonMashable.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateButtonMashable(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ButtonMashable>(args, first, second);
}

ButtonMashable::ButtonMashable(const BaseArgs* args) : BaseLogic(kNoStates, args) {}

// The module goes before the object; the hero module it owns goes with it.
ButtonMashable::~ButtonMashable() = default;

void ButtonMashable::PostInit()
{
    mModule.RegisterOwner(this, nullptr, kSelf);
    // The record is cast without a type check; a null one leaves StartButtonMash without effect.
    mModule.Bind(GLAPIGameObj::GetGameObj(kSelf, nullptr),
                 static_cast<const ParamDescBlocks::ButtonMashableArgs*>(GetArgs()));
    SetNextModule(&mModule, kExecutingSlot);
}
