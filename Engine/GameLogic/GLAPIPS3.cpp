/*
 * Defines the null table pointer and an InitAPI that installs nothing.
 */
#include "Engine/GameLogic/GLAPIPS3.h"

APIPS3* gpAPIPS3 = nullptr;

void GLAPIPS3::InitAPI() {}
