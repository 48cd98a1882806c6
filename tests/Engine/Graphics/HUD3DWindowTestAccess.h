// Puts a handle on a real 3D attribute as it stands, for the renderer's
// tests: the special handles (running logic, cached query object) are
// resolved by the attribute's own binding and never stored by it.
#pragma once

#include "Engine/Hud/HUD3DWindowBC.h"

struct HUD3DWindowTestAccess {
    static void SetObjHandle(HUD3DWindowBC* attribute, GameObjHandle handle) { attribute->mhObject = handle; }
};
