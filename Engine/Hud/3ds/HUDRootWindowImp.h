// Platform part of a screen's root window: nothing of its own.
#pragma once

#include "Engine/Hud/HUDRootWindowBC.h"

class HUDRootWindowImp : public HUDRootWindowBC {};
