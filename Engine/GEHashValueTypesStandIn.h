// Stand-in: the value types of the engine's name tables, until the game-object,
// package, HUD and parameter-block managers that own them define them. Each
// owner's definition replaces its line here; the pools pre-grown by
// GEEngineMgr::StaticInitContainers must be named with the owners' types.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/ParamDescName.h"
#include "Engine/GameObj/GameObjHandle.h"

using EnvironmentHandle = uint32_t;
using StringHandle = uint32_t;
using HUDWndHandle = uint32_t;
using HUD3DObjHandle = uint32_t;
