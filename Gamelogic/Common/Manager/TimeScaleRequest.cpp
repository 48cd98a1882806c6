/*
 * Creates the TimeScaleRequest logic object through the shared GLInstanciate template.
 */
#include "Gamelogic/Common/Manager/TimeScaleRequest.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateTimeScaleRequest(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<TimeScaleRequest>(args, first, second);
}
