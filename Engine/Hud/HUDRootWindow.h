// The root window of a screen (handle -2 the upper, -3 the lower).
#pragma once

#include "Engine/Hud/3ds/HUDRootWindowImp.h"

class HUDRootWindow : public HUDRootWindowImp {};
