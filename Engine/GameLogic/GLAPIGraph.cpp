#include "Engine/GameLogic/GLAPIGraph.h"

APIGraph* gpAPIGraph = nullptr;

void GLAPIGraph::InitAPI() {}
