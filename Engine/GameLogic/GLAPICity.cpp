#include "Engine/GameLogic/GLAPICity.h"

APICity* gpAPICity = nullptr;

void GLAPICity::InitAPI()
{
}
