/*
 * A hub object whose layout has no alternate or attention fields; it tells its controller when it
 * is unselected and fires its unselect actions from ExitSelect.
 */
#include "Gamelogic/BaseGameplay/Objects/ApartmentObjectExit.h"

#include "Gamelogic/BaseGameplay/Objects/ApartmentMessages.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateApartmentObjectExit(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ApartmentObjectExit>(args, first, second);
}

ApartmentObjectExit::ApartmentObjectExit(const BaseArgs* args)
    : ApartmentObject(args, Layout{kStateTarget, kStateSelect, kNoField, kNoField, kNoField, kNoField})
{
}

void ApartmentObjectExit::OnUnselect()
{
    Send(mhController, ApartmentMsg::kLeft, nullptr);
}

// The unselect actions belong to a real unselect, not to losing the target.
void ApartmentObjectExit::ExitSelect(uint32_t)
{
    UnregisterSelectCamera();
    // With mbSelected still true the state is being left for another reason, so the list stays
    // unfired.
    if (!mbSelected)
        FireList(kArgOnUnselectActions);
}
