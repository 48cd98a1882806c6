/*
 * Defines a null table pointer and an InitAPI with no slots to fill.
 */
#include "Engine/GameLogic/GLAPIMovie.h"

APIMovie* gpAPIMovie = nullptr;

void GLAPIMovie::InitAPI() {}
