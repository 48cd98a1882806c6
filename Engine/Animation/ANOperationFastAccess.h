// The result of finding a cue or blender by name: the tree it belongs to
// and the node.
#pragma once

#include <cstdint>

struct ANNode;

struct ANOperationFastAccess {
    static constexpr uint32_t kNoTree = 0xFFFFFFFFu;

    uint32_t muiTree = kNoTree;
    ANNode* mpNode = nullptr;
};
