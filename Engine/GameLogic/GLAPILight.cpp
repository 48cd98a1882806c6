#include "Engine/GameLogic/GLAPILight.h"

APILight* gpAPILight = nullptr;

void GLAPILight::InitAPI() {}
