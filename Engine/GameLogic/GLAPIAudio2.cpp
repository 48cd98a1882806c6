#include "Engine/GameLogic/GLAPIAudio2.h"

APIAudio2* gpAPIAudio2 = nullptr;

void GLAPIAudio2::InitAPI() {}
