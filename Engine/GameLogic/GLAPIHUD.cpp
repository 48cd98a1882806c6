#include "Engine/GameLogic/GLAPIHUD.h"

APIHUD* gpAPIHUD = nullptr;

void GLAPIHUD::InitAPI() {}
