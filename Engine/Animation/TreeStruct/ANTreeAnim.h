// The sub-tree a tree slot plays; it knows the slot that owns it.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/TreeStruct/ANTree.h"

class ANAnimationTree;

class ANTreeAnim : public ANTree {
    BU_DECLARE_POOL(ANTreeAnim, 16)

public:
    explicit ANTreeAnim(ANAnimationTree* owner) : mpOwner(owner) {}

    int GetType() const override { return kTypeAnim; }
    ANAnimationTree* GetOwner() const { return mpOwner; }

private:
    ANAnimationTree* mpOwner;
};
