/*
 * Defines the family's table pointer, null at start, and an InitAPI that installs nothing.
 */
#include "Engine/GameLogic/GLAPIMoveRecognition.h"

APIMoveRecognition* gpAPIMoveRecognition = nullptr;

void GLAPIMoveRecognition::InitAPI() {}
