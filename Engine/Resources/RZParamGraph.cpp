/*
 * Loads a parameter graph into temporary index records, then turns the indices into pointers
 * between the node and edge arrays and to parameter data. Load drives the steps: clear the old
 * graph, read nodes, read edges, load the blocks and link last, because linking needs both arrays
 * and the block table in place. The arrays point into each other and into block data, so Unload
 * drops all of it together.
 */
#include "Engine/Resources/RZParamGraph.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

BUPool<RZParamGraph, 32> RZParamGraph::sPool;

// A node as stored: five words.
struct RZParamGraph::FileNode {
    uint32_t nameCRC;
    uint32_t block;
    uint32_t edgeCount;
    uint32_t firstEdge;
    uint32_t unused;
};

// An edge as stored: four words.
struct RZParamGraph::FileEdge {
    uint32_t block;
    uint32_t from;
    uint32_t to;
    uint32_t unused;
};

namespace {

constexpr unsigned int kFileNodeSize = 20;
constexpr unsigned int kFileEdgeSize = 16;

} // namespace

void RZParamGraph::Load(LDChunk& chunk, BUStream& stream)
{
    Unload();
    LDChunk sub;
    FileNode* nodes = nullptr;
    FileEdge* edges = nullptr;
    if (chunk.ReadSub(sub, stream) && ReadNodes(sub, stream, nodes) && chunk.ReadSub(sub, stream) &&
        ReadEdges(sub, stream, edges)) {
        // The result of LoadCounted is not tested, because a graph can stand without parameters:
        // DataOf then gives null. A broken stream is different and drops the whole graph.
        if (chunk.ReadSub(sub, stream))
            mBlocks.LoadCounted(sub, stream);
        if (stream.Fail())
            Unload();
        else
            Link(nodes, edges);
    } else {
        Unload();
    }
    // The readers hand over their records even when they fail, so both arrays are freed here on
    // every path; null is fine for delete[].
    delete[] edges;
    delete[] nodes;
}

bool RZParamGraph::ReadNodes(LDChunk& sub, BUStream& stream, FileNode*& records)
{
    // Only whole records count: 50 bytes give 2 nodes. With none, the arrays stay null and the
    // loops in Link have nothing to do.
    const uint32_t count = sub.GetSize() / kFileNodeSize;
    if (count == 0)
        return true;
    records = new (std::nothrow) FileNode[count];
    mpNodes = new (std::nothrow) ParamGraphNode[count]();
    // One of the two allocations may have succeeded. Returning false makes Load free the records
    // and call Unload for mpNodes.
    if (records == nullptr || mpNodes == nullptr)
        return false;
    muiNodeCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        FileNode& r = records[i];
        r.nameCRC = stream.ReadInt32();
        r.block = stream.ReadInt32();
        r.edgeCount = stream.ReadInt32();
        r.firstEdge = stream.ReadInt32();
        r.unused = stream.ReadInt32();
    }
    return !stream.Fail();
}

bool RZParamGraph::ReadEdges(LDChunk& sub, BUStream& stream, FileEdge*& records)
{
    const uint32_t count = sub.GetSize() / kFileEdgeSize;
    if (count == 0)
        return true;
    records = new (std::nothrow) FileEdge[count];
    mpEdges = new (std::nothrow) ParamGraphEdge[count]();
    if (records == nullptr || mpEdges == nullptr)
        return false;
    muiEdgeCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        FileEdge& r = records[i];
        r.block = stream.ReadInt32();
        r.from = stream.ReadInt32();
        r.to = stream.ReadInt32();
        r.unused = stream.ReadInt32();
    }
    return !stream.Fail();
}

// Indices become pointers; an index past its array gives null.
void RZParamGraph::Link(const FileNode* nodes, const FileEdge* edges)
{
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        ParamGraphNode& node = mpNodes[i];
        node.muiNameCRC = nodes[i].nameCRC;
        node.mpParams = mBlocks.DataOf(nodes[i].block);
        node.muiEdgeCount = nodes[i].edgeCount;
        // With 3 edges, index 2 gives &mpEdges[2], while 3 or 0xFFFFFFFF gives null.
        node.mpFirstEdge = nodes[i].firstEdge < muiEdgeCount ? &mpEdges[nodes[i].firstEdge] : nullptr;
        node.muiZero = 0;
    }
    for (uint32_t i = 0; i < muiEdgeCount; ++i) {
        ParamGraphEdge& edge = mpEdges[i];
        edge.mpParams = mBlocks.DataOf(edges[i].block);
        edge.mpFrom = edges[i].from < muiNodeCount ? &mpNodes[edges[i].from] : nullptr;
        edge.mpTo = edges[i].to < muiNodeCount ? &mpNodes[edges[i].to] : nullptr;
    }
}

void RZParamGraph::Unload()
{
    delete[] mpNodes;
    delete[] mpEdges;
    mpNodes = nullptr;
    mpEdges = nullptr;
    muiNodeCount = 0;
    muiEdgeCount = 0;
    mBlocks.Release();
}

uint32_t RZParamGraph::FindNodeIndexFromCRC(uint32_t crc) const
{
    // A linear scan, so the cost grows with the node count; an empty graph falls straight through
    // to kNoNode.
    for (uint32_t i = 0; i < muiNodeCount; ++i)
        if (mpNodes[i].muiNameCRC == crc)
            return i;
    return kNoNode;
}
