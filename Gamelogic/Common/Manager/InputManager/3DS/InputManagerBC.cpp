/*
 * Creates InputManagerBC through the shared GLInstanciate template, passing the registry's
 * arguments on unchanged.
 */
#include "Gamelogic/Common/Manager/InputManager/3DS/InputManagerBC.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateInputManagerBC(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<InputManagerBC>(args, first, second);
}
