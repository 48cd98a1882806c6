// The kind of tree an animation handler is: the object's own tree, whose
// buffer is the object's pose.
#pragma once

#include "Engine/Animation/TreeStruct/ANTree.h"

class ANTreeBlend : public ANTree {
public:
    int GetType() const override { return kTypeBlend; }
};
