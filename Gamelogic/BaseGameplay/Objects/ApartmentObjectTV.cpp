/*
 * Lets the hub's television be selected once: EnterSelect clears the flag that HandleMessage
 * reports to whoever asks whether selection is allowed, and cancel ends the selection.
 */
#include "Gamelogic/BaseGameplay/Objects/ApartmentObjectTV.h"

#include "Gamelogic/BaseGameplay/Objects/ApartmentMessages.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateApartmentObjectTV(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ApartmentObjectTV>(args, first, second);
}

ApartmentObjectTV::ApartmentObjectTV(const BaseArgs* args)
    : ApartmentObject(args, Layout{kStateTarget, kStateSelect, kArgSelectCameraNarrow, kArgOnUnselectActionsAlt,
                                   kArgOnSelectActionsAlt, kArgAttention})
{
}

uint32_t ApartmentObjectTV::HandleMessage(uint32_t id, void* data)
{
    if (id != ApartmentMsg::kMaySelect)
        return ApartmentObject::HandleMessage(id, data);
    // The answer is written into the asker's bool; with no data the message still counts as
    // handled.
    if (data != nullptr)
        *static_cast<bool*>(data) = mbSelectable;
    return 1;
}

void ApartmentObjectTV::EnterSelect(uint32_t previous)
{
    mbSelectable = false;
    ApartmentObject::EnterSelect(previous);
}

void ApartmentObjectTV::UpdateSelect(float)
{
    LeaveOnCancel();
}
