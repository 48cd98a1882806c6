// The base of extra soft-body constraints. Its pool is set up with the soft
// bodies'; no soft body takes constraints from it.
#pragma once

#include "BaseUtils/Containers/BUPool.h"

class SBBaseConstraints {
    BU_DECLARE_POOL(SBBaseConstraints, 16)

public:
    virtual ~SBBaseConstraints() = default;
};
