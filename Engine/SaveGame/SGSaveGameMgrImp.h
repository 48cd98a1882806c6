// The save-game manager is a platform part: its header lives in 3ds/.
#pragma once

#include "Engine/SaveGame/3ds/SGSaveGameMgrImp.h"
