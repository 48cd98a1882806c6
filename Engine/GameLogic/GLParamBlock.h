// A parameter block: one argument record, shared between objects by the
// content hash stored with it in the package (or private, hash -1), and
// reference-counted.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameLogic/BaseArgs.h"

class GLParamBlock {
    BU_DECLARE_POOL(GLParamBlock, 16)

public:
    static constexpr uint32_t kPrivateHash = 0xFFFFFFFF;

    GLParamBlock() = default;
    ~GLParamBlock();
    GLParamBlock(const GLParamBlock&) = delete;
    GLParamBlock& operator=(const GLParamBlock&) = delete;

    // Replaces the data with a copy of args (reallocating only when the size
    // differs); null frees the data; a record whose third word is 0 leaves
    // the block unchanged.
    void SetParamBlock(const BaseArgs* args);

    const BaseArgs* GetData() const { return mpData; }
    bool IsPrivate() const { return muiHash == kPrivateHash; }

    BaseArgs* mpData = nullptr;
    uint32_t muiRefCount = 0;
    uint32_t muiHash = kPrivateHash;
    GLParamBlock* mpNext = nullptr; // next in its hash bucket
};
