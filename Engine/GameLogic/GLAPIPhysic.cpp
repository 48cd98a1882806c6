#include "Engine/GameLogic/GLAPIPhysic.h"

APIPhysic* gpAPIPhysic = nullptr;

BUCriticalSection GLAPIPhysic::mRefreshManifoldCS;

void GLAPIPhysic::InitAPI()
{
    InitBodySlots();
    InitPrimitiveSlots();
    InitConstraintSlots();
    InitQuerySlots();
}

void GLAPIPhysic::InitBodySlots() {}
