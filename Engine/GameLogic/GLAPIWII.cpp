/*
 * Stores no functions, so Init puts the zero-answering stub in every slot.
 */
#include "Engine/GameLogic/GLAPIWII.h"

APIWII* gpAPIWII = nullptr;

void GLAPIWII::InitAPI() {}
