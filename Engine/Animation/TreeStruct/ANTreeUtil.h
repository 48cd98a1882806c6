// A wrapper tree the handler builds from one of the manager's default
// trees, for cutscenes and voice-over.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/TreeStruct/ANTree.h"

class ANTreeUtil : public ANTree {
    BU_DECLARE_POOL(ANTreeUtil, 16)

public:
    int GetType() const override { return kTypeUtil; }
};
