#include "Gamelogic/Common/Base/BaseLogicStandIn.h"

void BaseLogicStandIn::HandleCueStart(void*) {}

bool BaseLogicStandIn::CheckAnimEventForFxAndSound(BaseObject*, uint32_t, void*)
{
    return false;
}
