#include "Engine/GameLogic/GLAPISaveGame.h"

APISaveGame* gpAPISaveGame = nullptr;

void GLAPISaveGame::InitAPI()
{
}
