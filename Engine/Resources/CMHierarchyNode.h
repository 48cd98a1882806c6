// One node (bone) of a hierarchy: its bind pose relative to its parent, its
// inverse bind matrix, its parent, animation-mask flags and bounding sphere.
// On file a node is 148 bytes.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"

struct CMHierarchyNode {
    static constexpr unsigned int kFileSize = 148;
    static constexpr uint16_t kNoParent = 0xFFFF;
    // Flags that put the node into the keyframe animation's masks.
    static constexpr uint16_t kAnimMaskFlags = 0x3;

    BUMatrix mLocal;
    BUMatrix mInverseBind;
    uint16_t muiParent = kNoParent;
    uint16_t muiFlags = 0;
    float mafOffset[3] = {};
    float mfRadius = 0.0f;
};

// A node's bind pose decomposed: translation, rotation quaternion, scale.
// On file 40 bytes.
struct CMTransforms {
    static constexpr unsigned int kFileSize = 40;

    float mafTranslation[3] = {};
    float mafRotation[4] = {};
    float mafScale[3] = {};
};
