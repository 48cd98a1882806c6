/*
 * Answers questions about a graph object's nodes and links through a table of function pointers.
 * Each function looks up the first graph the handle designates on every call and keeps nothing
 * between calls. The pointers it returns lead into the graph's own storage, so they must not
 * outlive the graph or a change to its arrays. InitAPI has to run before any slot is called.
 */
#include "Engine/GameLogic/GLAPIGraph.h"

#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOGraph.h"

APIGraph* gpAPIGraph = nullptr;

namespace {

const GOGraph* FirstGraph(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstObjectOf<GOGraph>(handle, params, GAMEOBJ_GRAPH);
}

unsigned int FindNodeIndexFromCRC(GameObjHandle handle, GetObjParams* params, unsigned int crc)
{
    const GOGraph* graph = FirstGraph(handle, params);
    // The result is cast to unsigned, so a -1 would come out as 0xFFFFFFFF, the same value as
    // kNoNode.
    return graph ? static_cast<unsigned int>(graph->FindNodeIndexFromCRC(crc)) : GLAPIGraph::kNoNode;
}

const GOGraphNode* GetNode(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    const GOGraph* graph = FirstGraph(handle, params);
    // The last valid index is size() - 1: with 4 nodes, index 4 gives null.
    return graph && index < graph->nodes.size() ? &graph->nodes[index] : nullptr;
}

const GOGraphNode* GetNodes(GameObjHandle handle, GetObjParams* params)
{
    const GOGraph* graph = FirstGraph(handle, params);
    // To be read together with the node count; the pointer alone does not tell where the array
    // ends.
    return graph ? graph->nodes.data() : nullptr;
}

unsigned int GraphGetNodeCount(GameObjHandle handle, GetObjParams* params)
{
    const GOGraph* graph = FirstGraph(handle, params);
    return graph ? static_cast<unsigned int>(graph->nodes.size()) : 0;
}

const GOGraphLink* GetLinks(GameObjHandle handle, GetObjParams* params)
{
    const GOGraph* graph = FirstGraph(handle, params);
    return graph ? graph->links.data() : nullptr;
}

unsigned int GetLinkCount(GameObjHandle handle, GetObjParams* params)
{
    const GOGraph* graph = FirstGraph(handle, params);
    return graph ? static_cast<unsigned int>(graph->links.size()) : 0;
}

// True when the node exists and its outputs were written.
bool GetNodePos(GameObjHandle handle, GetObjParams* params, unsigned int index, BUVector3* first, BUVector3* second,
                BUVector3* third, BUVector3* position)
{
    const GOGraph* graph = FirstGraph(handle, params);
    // On false the four outputs are not written.
    if (graph == nullptr || index >= graph->nodes.size())
        return false;
    graph->GetNodePos(index, first, second, third, position);
    return true;
}

} // namespace

void GLAPIGraph::InitAPI()
{
    mAPI.FindNodeIndexFromCRC = &FindNodeIndexFromCRC;
    mAPI.GetNode = &GetNode;
    mAPI.GetNodes = &GetNodes;
    // The slot and the function differ in name here.
    mAPI.GetNodeCount = &GraphGetNodeCount;
    mAPI.GetLinks = &GetLinks;
    mAPI.GetLinkCount = &GetLinkCount;
    mAPI.GetNodePos = &GetNodePos;
}
