/*
 * InitAPI assigns no slot, so the table's zero answers stay.
 */
#include "Engine/GameLogic/GLAPIContent.h"

APIContent* gpAPIContent = nullptr;

void GLAPIContent::InitAPI() {}
