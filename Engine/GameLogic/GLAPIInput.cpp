#include "Engine/GameLogic/GLAPIInput.h"

APIInput* gpAPIInput = nullptr;

void GLAPIInput::InitAPI()
{
}
