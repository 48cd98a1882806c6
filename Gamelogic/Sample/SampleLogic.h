// The logic classes of the sample ROM, which are not in the game's
// registry: the registry falls back on them by name.
#pragma once

#include "Engine/GameLogic/GLLogicFactory.h"

// The factory of the sample ROM's logic class of that name, or null.
GLInstanciateFn GLGetSampleLogicFn(const char* className);
