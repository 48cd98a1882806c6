#include "Engine/GameLogic/GLAPIGraphics.h"

APIGraphics* gpAPIGraphics = nullptr;

void GLAPIGraphics::InitAPI() {}
