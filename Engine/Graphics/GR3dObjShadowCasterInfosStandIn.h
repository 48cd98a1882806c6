// Stand-in: the shadow caster record of a 3D object, until the shadow
// manager lands: only the shadow direction the shadow box is built along,
// pointing down until a light orients it.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUVector3.h"

class GR3dObjShadowCasterInfos {
    BU_DECLARE_POOL(GR3dObjShadowCasterInfos, 32)

public:
    BUVector3 mShadowDirection = BUVector3(0.0f, -1.0f, 0.0f);
};
