#include "Engine/GameLogic/GLAPINavMesh.h"

APINavMesh* gpAPINavMesh = nullptr;

void GLAPINavMesh::InitAPI() {}
