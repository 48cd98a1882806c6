#include "Engine/GameLogic/GLAPISoftBody.h"

APISoftBody* gpAPISoftBody = nullptr;

void GLAPISoftBody::InitAPI() {}
