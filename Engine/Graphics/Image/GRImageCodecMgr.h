// The image codec manager of this platform (see GRImageCodecMgrBC).
#pragma once

#include "Engine/Graphics/Image/3ds/GRImageCodecMgrImp.h"

class GRImageCodecMgr : public GRImageCodecMgrImp {};
