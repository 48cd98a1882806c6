#include "Engine/GameLogic/GLAPIPhysic.h"

APIPhysic* gpAPIPhysic = nullptr;

void GLAPIPhysic::InitAPI() {}
