#include "Engine/GameLogic/GLAPIAudio.h"

APIAudio* gpAPIAudio = nullptr;

void GLAPIAudio::InitAPI()
{
}
