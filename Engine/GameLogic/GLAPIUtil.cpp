#include "Engine/GameLogic/GLAPIUtil.h"

APIUtil* gpAPIUtil = nullptr;

void GLAPIUtil::InitAPI() {}
