/*
 * Supplies an empty cue-start handler that ignores its argument.
 */
#include "Gamelogic/Common/Base/BaseLogicStandIn.h"

void BaseLogicStandIn::HandleCueStart(void*) {}
