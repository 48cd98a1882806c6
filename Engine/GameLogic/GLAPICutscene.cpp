#include "Engine/GameLogic/GLAPICutscene.h"

APICutscene* gpAPICutscene = nullptr;

void GLAPICutscene::InitAPI() {}
