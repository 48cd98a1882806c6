#include "Engine/GameLogic/GLAPIDebug.h"

APIDebug* gpAPIDebug = nullptr;

void GLAPIDebug::InitAPI()
{
}
