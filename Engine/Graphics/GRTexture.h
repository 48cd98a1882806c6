// A texture, from its class pool.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Graphics/3ds/GRTextureImp.h"

class GRTexture : public GRTextureImp {
    BU_DECLARE_POOL(GRTexture, 16)
};
