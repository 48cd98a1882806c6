#pragma once

#include "Engine/GameObj/GOGameObjMgrBC.h"

// The handle that stands for the logic object being run, in calls that take an object.
inline constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;
