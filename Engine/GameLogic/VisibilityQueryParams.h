// A visibility query on the cameras a handle designates. This platform
// answers none, but the slot still walks the cameras the record names.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

struct VisibilityQueryParams {
    GameObjHandle mHandle = kNoGameObjHandle;
    GetObjParams* mParams = nullptr;
};
