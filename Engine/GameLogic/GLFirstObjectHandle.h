// The real handle of the first object a handle designates (the running
// logic's object for the self handle, the record's cached object, or a
// lookup for any type), or -1 when nothing resolves. Families that store an
// object to notify keep this handle, so a self handle keeps naming its
// caller after the caller's logic has returned.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

GameObjHandle GLFirstObjectHandle(GameObjHandle handle, GetObjParams* params);
