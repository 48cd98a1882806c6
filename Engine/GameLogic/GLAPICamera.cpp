#include "Engine/GameLogic/GLAPICamera.h"

APICamera* gpAPICamera = nullptr;

void GLAPICamera::InitAPI() {}
