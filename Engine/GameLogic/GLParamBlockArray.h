// The parameter blocks of a game object, resource or HUD window, with an
// optional transform.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

class GLParamBlock;
class GLParamBlockTransform;

class GLParamBlockArray {
    BU_DECLARE_POOL(GLParamBlockArray, 16)

public:
    GLParamBlockArray() = default;
    GLParamBlockArray(const GLParamBlockArray&) = delete;
    GLParamBlockArray& operator=(const GLParamBlockArray&) = delete;

    unsigned GetCount() const { return muiCount; }
    // Block i, or null when i is out of range or the position is empty.
    GLParamBlock* GetBlock(unsigned i) const;
    // Block i of the array when it holds data; null without an array, past
    // the count, for an empty position and for a block without data.
    static GLParamBlock* GetPresentBlock(const GLParamBlockArray* array, unsigned i);
    // Index of the first block whose data has this type id, or -1.
    int FindParamBlockIndexFromCRC(uint32_t typeId) const;

    // With a count of 0 or 1 the single block is held in place; otherwise
    // mppBlocks holds muiCount block pointers.
    GLParamBlock* mpBlock = nullptr;
    GLParamBlock** mppBlocks = nullptr;
    GLParamBlockTransform* mpTransform = nullptr;
    uint32_t muiCount = 0;
    uint32_t muiRefCount = 0;
};
