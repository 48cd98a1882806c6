/*
 * Defines the null table pointer and an InitAPI that installs nothing.
 */
#include "Engine/GameLogic/GLAPINetwork.h"

APINetwork* gpAPINetwork = nullptr;

void GLAPINetwork::InitAPI() {}
