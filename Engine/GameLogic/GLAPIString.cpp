#include "Engine/GameLogic/GLAPIString.h"

APIString* gpAPIString = nullptr;

void GLAPIString::InitAPI() {}
