#include "Engine/GameLogic/GLAPIPhysic.h"

void GLAPIPhysic::InitQuerySlots() {}
