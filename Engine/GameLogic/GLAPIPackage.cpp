#include "Engine/GameLogic/GLAPIPackage.h"

APIPackage* gpAPIPackage = nullptr;

void GLAPIPackage::InitAPI() {}
