// A transform frame: its world (model-space) matrix, its local matrix, and
// links to its parent frame and to the frame of its owner.
#pragma once

#include "BaseUtils/Math/BUMatrix.h"

class BUFrame {
public:
    BUFrame() = default;

    BUMatrix mWorld;
    BUMatrix mLocal;
    BUFrame* mpParent = nullptr;
    BUFrame* mpOwner = nullptr;
};
