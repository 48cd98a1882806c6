#include "Engine/GameLogic/GLAPIEnvironment.h"

APIEnvironment* gpAPIEnvironment = nullptr;

void GLAPIEnvironment::InitAPI() {}
