// A tree of named nodes, each with a parameter block (type 30). Game code
// walks it through the node pointers: parent, first child and child count.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZParamBlockTable.h"
#include "Engine/Resources/RZResource.h"

struct BaseArgs;

struct RZParamTreeNode {
    RZParamTreeNode* mpParent;
    uint32_t muiChildCount;
    RZParamTreeNode* mpFirstChild;
    const BaseArgs* mpParams;
    void* mpReserved;
};

class RZParamTree : public RZResource {
    BU_DECLARE_POOL(RZParamTree, 32)

public:
    // Not found, for node searches.
    static constexpr uint32_t kNoNode = 0xFFFFFFFF;

    explicit RZParamTree(unsigned int nameCRC) : RZResource(CM_RESOURCE_PARAM_TREE, nameCRC, false) {}
    ~RZParamTree() override { Unload(); }

    // Two sub-chunks: the node records, then the parameter blocks. A tree
    // whose records cannot be read stays empty; without readable blocks its
    // nodes have no parameters.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;

    // The first node, in order, with the name CRC; kNoNode when none has it.
    uint32_t FindNodeIndexFromCRC(uint32_t crc) const;
    const RZParamTreeNode* GetNodes() const { return mpNodes; }
    uint32_t GetNodeCount() const { return muiNodeCount; }

private:
    struct FileNode;

    bool ReadNodes(LDChunk& sub, BUStream& stream, FileNode*& records);
    void Link(const FileNode* records);

    RZParamTreeNode* mpNodes = nullptr;
    uint32_t* mpNameCRCs = nullptr;
    uint32_t muiNodeCount = 0;
    RZParamBlockTable mBlocks;
};
