#include "Engine/GameLogic/GLAPIZone.h"

APIZone* gpAPIZone = nullptr;

void GLAPIZone::InitAPI() {}
