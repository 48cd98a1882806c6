#include "Engine/GameLogic/GLAPIAnimation.h"

APIAnimation* gpAPIAnimation = nullptr;

void GLAPIAnimation::InitAPI() {}
