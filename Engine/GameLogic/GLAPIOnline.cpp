/*
 * Defines a null table pointer and an InitAPI without slots to fill.
 */
#include "Engine/GameLogic/GLAPIOnline.h"

APIOnline* gpAPIOnline = nullptr;

void GLAPIOnline::InitAPI() {}
