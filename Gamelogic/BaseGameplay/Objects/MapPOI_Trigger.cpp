/*
 * Adds a map point without states of its own, whose activation fires the action list found under
 * kArgTriggerActions.
 */
#include "Gamelogic/BaseGameplay/Objects/MapPOI_Trigger.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateMapPOI_Trigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MapPOI_Trigger>(args, first, second);
}

MapPOI_Trigger::MapPOI_Trigger(const BaseArgs* args) : MapPOI(0, args) {}

bool MapPOI_Trigger::OnActivate()
{
    FireList(kArgTriggerActions);
    return false;
}
