#include "Engine/GameLogic/GLAPIPhysic.h"

void GLAPIPhysic::InitConstraintSlots() {}
