/*
 * A hub object that swaps the usual state numbers through the layout it hands ApartmentObject,
 * polls cancel while selected, and releases its camera on leaving.
 */
#include "Gamelogic/BaseGameplay/Objects/ApartmentObjectBellam.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateApartmentObjectBellam(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ApartmentObjectBellam>(args, first, second);
}

ApartmentObjectBellam::ApartmentObjectBellam(const BaseArgs* args)
    : ApartmentObject(args, Layout{kStateTarget, kStateSelect, kNoField, kArgOnUnselectActionsAlt,
                                   kArgOnSelectActionsAlt, kArgAttention})
{
}

uint32_t ApartmentObjectBellam::HandleAction(const ActionContext* context)
{
    // Goes straight to BaseLogic, so an ApartmentObject version of this handler would not run.
    return BaseLogic::HandleAction(context);
}

void ApartmentObjectBellam::UpdateSelect(float)
{
    LeaveOnCancel();
}

void ApartmentObjectBellam::ExitSelect(uint32_t next)
{
    UnregisterSelectCamera();
    ApartmentObject::ExitSelect(next);
}
