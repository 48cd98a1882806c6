/*
 * Builds a graph of the file's nodes plus one node for each listener and finds the shortest way
 * from the nodes to a listener with Dijkstra's algorithm. Init must come first, then
 * UpdateNodeDistanceToListener for fresh distances, then SortNodesByDistanceToListener, which
 * orders the nodes by them. Distances, flags and next steps are held per listener, so updating one
 * listener leaves the results of another alone.
 */
#include "Engine/Audio2/ADPropagationGraph.h"

#include <algorithm>
#include <cfloat>
#include <new>

ADPropagationNode::ADPropagationNode()
{
    for (float& distance : mafDistance)
        distance = FLT_MAX;
}

namespace {

void Push(ADPropagationNode& source, ADPropagationConnection& connection)
{
    // Added at the head, so a node's list runs in the reverse of the order in which its
    // connections are pushed.
    connection.mpNext = source.mpConnections;
    source.mpConnections = &connection;
}

} // namespace

bool ADPropagationGraph::Init(const NodeRecord* nodes, uint32_t nodeCount, const ConnectionRecord* connections,
                              uint32_t connectionCount)
{
    Clear();
    const uint64_t listenerConnections = uint64_t{ADPropagationNode::kListenerCount} * nodeCount;
    // File nodes come first and listener nodes after them: with 10 file nodes, listener 0 is node
    // 10. The connections are laid out the same way.
    mpNodes = new (std::nothrow) ADPropagationNode[nodeCount + ADPropagationNode::kListenerCount];
    mpConnections = new (std::nothrow) ADPropagationConnection[connectionCount + listenerConnections];
    if (mpNodes == nullptr || mpConnections == nullptr) {
        Clear();
        return false;
    }
    muiNodeCount = nodeCount;
    muiConnectionCount = connectionCount;
    for (uint32_t i = 0; i < connectionCount; ++i) {
        const uint32_t target = connections[i].target;
        // A target outside the nodes is left null and is not linked to a node below, so the
        // distance search can follow mpTarget without a check.
        mpConnections[i].mpTarget = target < nodeCount ? &mpNodes[target] : nullptr;
        mpConnections[i].mucValue = static_cast<uint8_t>(connections[i].value);
        mpConnections[i].mucValueCopy = mpConnections[i].mucValue;
    }
    for (uint32_t i = 0; i < nodeCount; ++i) {
        mpNodes[i].mPosition = nodes[i].position;
        mpNodes[i].mfFactor = nodes[i].factor;
    }
    // A second pass, because a length needs the target's position and the target may come later in
    // the array.
    for (uint32_t i = 0; i < nodeCount; ++i) {
        ADPropagationNode& node = mpNodes[i];
        const uint64_t first = nodes[i].first;
        // Summed in 64 bits so that it cannot wrap, and cut at the connections given, since a
        // range may reach past those the loader kept.
        const uint64_t end = std::min<uint64_t>(first + nodes[i].count, connectionCount);
        for (uint64_t c = first; c < end; ++c) {
            ADPropagationConnection& connection = mpConnections[c];
            if (connection.mpTarget == nullptr)
                continue;
            connection.mfLength = (connection.mpTarget->mPosition - node.mPosition).Length();
            Push(node, connection);
        }
    }
    // Each listener node gets a connection to every file node. File connections cannot lead back,
    // as their targets are below nodeCount, so no path runs through a listener. The lengths are
    // set at each update.
    ADPropagationConnection* listenerConnection = mpConnections + connectionCount;
    for (uint32_t listener = 0; listener < ADPropagationNode::kListenerCount; ++listener) {
        ADPropagationNode& node = mpNodes[nodeCount + listener];
        for (uint32_t i = 0; i < nodeCount; ++i, ++listenerConnection) {
            listenerConnection->mpTarget = &mpNodes[i];
            Push(node, *listenerConnection);
        }
    }
    for (std::vector<ADPropagationNode*>& sorted : maSorted) {
        sorted.clear();
        for (uint32_t i = 0; i < nodeCount; ++i)
            sorted.push_back(&mpNodes[i]);
    }
    return true;
}

void ADPropagationGraph::Clear()
{
    // These lists point into mpNodes and must be emptied along with it.
    for (std::vector<ADPropagationNode*>& sorted : maSorted)
        sorted.clear();
    delete[] mpNodes;
    mpNodes = nullptr;
    delete[] mpConnections;
    mpConnections = nullptr;
    muiNodeCount = 0;
    muiConnectionCount = 0;
}

ADPropagationNode* ADPropagationGraph::GetNode(uint32_t index) const
{
    // Listener nodes count as valid indices here, right after the file nodes.
    return mpNodes != nullptr && index < muiNodeCount + ADPropagationNode::kListenerCount ? &mpNodes[index] : nullptr;
}

ADPropagationNode* ADPropagationGraph::GetListenerNode(uint32_t listener) const
{
    return listener < ADPropagationNode::kListenerCount ? GetNode(muiNodeCount + listener) : nullptr;
}

// Nodes are few (at most 160): the unsettled node nearest the listener is
// found by a plain scan.
void ADPropagationGraph::UpdateNodeDistanceToListener(const BUVector3& listenerPosition, uint32_t listener)
{
    ADPropagationNode* start = GetListenerNode(listener);
    if (start == nullptr)
        return;
    start->mPosition = listenerPosition;
    start->mfFactor = 1.0f;
    start->mafDistance[listener] = 0.0f;
    start->mapNextTowardListener[listener] = nullptr;
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        ADPropagationNode& node = mpNodes[i];
        // Only the settled bit is cleared; the visible bit is an input to this search and has to
        // survive.
        node.maFlags[listener] &= uint8_t(~ADPropagationNode::kFlagSettled);
        node.mafDistance[listener] = FLT_MAX;
        node.mapNextTowardListener[listener] = nullptr;
    }
    for (ADPropagationConnection* c = start->mpConnections; c != nullptr; c = c->mpNext) {
        const bool visible = (c->mpTarget->maFlags[listener] & ADPropagationNode::kFlagVisible) != 0;
        // A node the listener cannot see gets FLT_MAX, which fails the comparison below, so it can
        // be reached only through other nodes.
        c->mfLength = visible ? (c->mpTarget->mPosition - listenerPosition).Length() : FLT_MAX;
    }
    for (ADPropagationNode* current = start; current != nullptr;) {
        for (ADPropagationConnection* c = current->mpConnections; c != nullptr; c = c->mpNext) {
            ADPropagationNode& target = *c->mpTarget;
            if ((target.maFlags[listener] & ADPropagationNode::kFlagSettled) != 0)
                continue;
            // The way back to the listener through the current node. If that node is at 3 and the
            // connection is 4 long, a target at 9 drops to 7 and its next step becomes the current
            // node.
            const float distance = current->mafDistance[listener] + c->mfLength;
            if (distance < target.mafDistance[listener]) {
                target.mafDistance[listener] = distance;
                target.mapNextTowardListener[listener] = current;
            }
        }
        current->maFlags[listener] |= ADPropagationNode::kFlagSettled;
        current = nullptr;
        // Nodes still at FLT_MAX are not picked. When no other is left the search ends, and
        // unreachable nodes keep FLT_MAX and a null next step.
        for (uint32_t i = 0; i < muiNodeCount; ++i) {
            ADPropagationNode& node = mpNodes[i];
            if ((node.maFlags[listener] & ADPropagationNode::kFlagSettled) == 0 &&
                node.mafDistance[listener] < FLT_MAX &&
                (current == nullptr || node.mafDistance[listener] < current->mafDistance[listener]))
                current = &node;
        }
    }
}

// Stable, so that nodes at equal distances keep the file's order.
void ADPropagationGraph::SortNodesByDistanceToListener(uint32_t listener)
{
    if (listener >= ADPropagationNode::kListenerCount)
        return;
    std::vector<ADPropagationNode*>& sorted = maSorted[listener];
    // Unreachable nodes hold FLT_MAX and therefore end up at the back.
    std::stable_sort(sorted.begin(), sorted.end(), [listener](const ADPropagationNode* a, const ADPropagationNode* b) {
        return a->mafDistance[listener] < b->mafDistance[listener];
    });
}
