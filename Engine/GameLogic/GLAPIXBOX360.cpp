/*
 * Leaves its table empty, so every slot gets the stub during Init.
 */
#include "Engine/GameLogic/GLAPIXBOX360.h"

APIXBOX360* gpAPIXBOX360 = nullptr;

void GLAPIXBOX360::InitAPI() {}
