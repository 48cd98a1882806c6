#include "Engine/GameLogic/GLAPIGameObj.h"

APIGameObj* gpAPIGameObj = nullptr;

void GLAPIGameObj::InitAPI()
{
}
