// Builds a behaviour tree from a param-tree resource into one block: sized
// in a first pass, built in place in depth-first pre-order in a second, so
// that freeing the block releases the whole tree. Derived factories build
// their own node kinds first and hand the other type ids to this one.
#pragma once

#include <cstdint>

#include "Engine/Resources/RZParamTree.h"

class BTBaseNode;

using ParamTreeNode = RZParamTreeNode;

class BTBaseGameplayFactory {
public:
    static constexpr uint32_t kTypePrioritySelector = 0x9AD2E0E9;
    static constexpr uint32_t kTypePrioritySelectorWithMemory = 0x39ED2B6A;
    static constexpr uint32_t kTypeSequence = 0xAFE4B19B;
    static constexpr uint32_t kTypeDuration = 0x2A4BC94B;
    static constexpr uint32_t kTypeTimer = 0x60A99CCC;
    static constexpr uint32_t kTypeBoolCondition = 0x5037658F;
    static constexpr uint32_t kTypeIntegerCondition = 0xB3393C90;
    static constexpr uint32_t kTypeFloatCondition = 0x8AB87EF1;
    static constexpr uint32_t kTypeBoolSetter = 0x8E92581E;
    static constexpr uint32_t kTypeIntegerSetter = 0x026FB2C2;
    static constexpr uint32_t kTypeFloatSetter = 0xEC928B5E;

    // Block fields after the header.
    static constexpr size_t kField0 = 12;
    static constexpr size_t kField1 = 16;
    static constexpr size_t kField2 = 20;
    static constexpr size_t kField3 = 24;
    // Property names are cut at this length.
    static constexpr uint32_t kMaxNameLength = 256;
    // The block's allocation tag.
    static constexpr unsigned short kTreeTag = 1;

    virtual ~BTBaseGameplayFactory() = default;

    // The byte size of the node the block describes, built at `at` when
    // given; 0 (nothing built) for a node without a block, with an unknown
    // type id or with an unreadable property name.
    virtual uint32_t CreateNode(const ParamTreeNode* node, BTBaseNode* at);
    // The bytes of a subtree; a node that cannot be built counts 0 with its
    // whole subtree.
    uint32_t CalculateTreeSize(const ParamTreeNode* node);
    // Builds the subtree at `at`, linked under the parent; the bytes used.
    uint32_t InstanciateTree(const ParamTreeNode* node, BTBaseNode* parent, uint8_t* at);
    // The root of the tree of the resource with that name hash, or null
    // when the resource, its root or the memory is missing. The caller
    // frees it with FreeTree.
    BTBaseNode* CreateTree(uint32_t treeId);
    static void FreeTree(BTBaseNode* root);

    // Each node's place in the block is rounded up to this.
    static uint32_t AlignedSize(uint32_t size);

private:
    // The property id of the self-relative name at offset of the block;
    // false when the name does not lie inside it.
    static bool ReadPropertyId(const BaseArgs& block, size_t offset, uint32_t& id);
};
