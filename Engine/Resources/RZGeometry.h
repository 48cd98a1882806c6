// A geometry resource, from its class pool.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/3ds/RZGeometryImp.h"

class RZGeometry : public RZGeometryImp {
    BU_DECLARE_POOL(RZGeometry, 16)

public:
    explicit RZGeometry(unsigned int nameCRC) : RZGeometryImp(nameCRC) {}
};
