#include "Engine/GameLogic/GLAPILogic.h"

APILogic* gpAPILogic = nullptr;

void GLAPILogic::InitAPI()
{
}
