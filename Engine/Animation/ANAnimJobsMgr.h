// The engine's animation job manager: every job runs at once on the
// calling thread, so it holds no state beyond its base.
#pragma once

#include "Engine/Animation/Jobs/ANJobsMgrBC.h"

class ANAnimJobsMgr : public ANJobsMgrBC {};

extern ANAnimJobsMgr* gpAnimJobsMgrPtr;
