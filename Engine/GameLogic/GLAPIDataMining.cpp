/*
 * Defines the family's table pointer and leaves its slots unfilled.
 */
#include "Engine/GameLogic/GLAPIDataMining.h"

APIDataMining* gpAPIDataMining = nullptr;

void GLAPIDataMining::InitAPI() {}
