/*
 * Supplies the creation function for the effect object, which hands its arguments to GLInstanciate
 * unchanged.
 */
#include "Gamelogic/Common/FX/Legacy/FXHandleAnimationMessage.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateFXHandleAnimationMessage(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXHandleAnimationMessage>(args, first, second);
}
