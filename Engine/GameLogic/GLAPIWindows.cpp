/*
 * Fills no slot itself; Init's stub pass then covers the whole table.
 */
#include "Engine/GameLogic/GLAPIWindows.h"

APIWindows* gpAPIWindows = nullptr;

void GLAPIWindows::InitAPI() {}
