#include "Engine/GameLogic/GLAPIEngine.h"

APIEngine* gpAPIEngine = nullptr;

void GLAPIEngine::InitAPI() {}
