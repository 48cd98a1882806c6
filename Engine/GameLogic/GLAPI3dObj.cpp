#include "Engine/GameLogic/GLAPI3dObj.h"

API3dObj* gpAPI3dObj = nullptr;

void GLAPI3dObj::InitAPI()
{
}
