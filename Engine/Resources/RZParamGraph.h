// A graph of named nodes and directed edges, each with a parameter block
// (type 31). Game code reads the node and edge arrays through the engine API.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/ParamGraphNode.h"
#include "Engine/Resources/RZParamBlockTable.h"
#include "Engine/Resources/RZResource.h"

class RZParamGraph : public RZResource {
    BU_DECLARE_POOL(RZParamGraph, 32)

public:
    // Not found, for node searches.
    static constexpr uint32_t kNoNode = 0xFFFFFFFF;

    explicit RZParamGraph(unsigned int nameCRC) : RZResource(CM_RESOURCE_PARAM_GRAPH, nameCRC, false) {}
    ~RZParamGraph() override { Unload(); }

    // Three sub-chunks: node records, edge records, parameter blocks. A
    // graph whose records cannot be read stays empty; without readable
    // blocks its nodes and edges have no parameters.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;

    // The first node, in order, with the name CRC; kNoNode when none has it.
    uint32_t FindNodeIndexFromCRC(uint32_t crc) const;
    const ParamGraphNode* GetNodes() const { return mpNodes; }
    uint32_t GetNodeCount() const { return muiNodeCount; }
    const ParamGraphEdge* GetEdges() const { return mpEdges; }
    uint32_t GetEdgeCount() const { return muiEdgeCount; }

private:
    struct FileNode;
    struct FileEdge;

    bool ReadNodes(LDChunk& sub, BUStream& stream, FileNode*& records);
    bool ReadEdges(LDChunk& sub, BUStream& stream, FileEdge*& records);
    void Link(const FileNode* nodes, const FileEdge* edges);

    ParamGraphNode* mpNodes = nullptr;
    uint32_t muiNodeCount = 0;
    ParamGraphEdge* mpEdges = nullptr;
    uint32_t muiEdgeCount = 0;
    RZParamBlockTable mBlocks;
};
