/*
 * The clear lets a repeated Init start from null slots, which the stub pass tests for.
 */
#include "Engine/GameLogic/GLBaseAPI.h"

void GLBaseAPI::Init()
{
    ClearAPI();
    InitAPI();
    FillNotInit();
}
