// The propagation graph of an audio occlusion map: points (openings,
// corridors) through which sound travels around obstacles, joined by
// connections, plus one node per listener joined to every point. The
// distance search and the per-listener orders work on what Init builds.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/ADAudio2Mgr.h"

struct ADPropagationConnection;

struct ADPropagationNode {
    static constexpr unsigned kListenerCount = ADAudio2Mgr::kListenerCount;
    // Per-listener flags.
    static constexpr uint8_t kFlagSettled = 0x1;
    static constexpr uint8_t kFlagCheckVisibility = 0x2;
    static constexpr uint8_t kFlagVisible = 0x20;

    BUVector3 mPosition;
    float mfFactor = 1.0f;
    ADPropagationConnection* mpConnections = nullptr;
    BUVector3 maCheckedFrom[kListenerCount];
    uint8_t maFlags[kListenerCount] = {kFlagSettled | kFlagCheckVisibility, kFlagSettled | kFlagCheckVisibility};
    float mafDistance[kListenerCount];
    ADPropagationNode* mapNextTowardListener[kListenerCount] = {};

    ADPropagationNode();
};

struct ADPropagationConnection {
    ADPropagationNode* mpTarget = nullptr;
    float mfLength = 0.0f;
    uint8_t mucValue = 0;
    uint8_t mucValueCopy = 0;
    ADPropagationConnection* mpNext = nullptr;
};

class ADPropagationGraph {
public:
    // As on file: the node's connections are [first, first + count).
    struct NodeRecord {
        BUVector3 position;
        float factor;
        uint32_t first;
        uint32_t count;
    };
    struct ConnectionRecord {
        uint32_t target;
        uint32_t value;
    };

    ADPropagationGraph() = default;
    ~ADPropagationGraph() { Clear(); }
    ADPropagationGraph(const ADPropagationGraph&) = delete;
    ADPropagationGraph& operator=(const ADPropagationGraph&) = delete;

    // Builds the nodes and connections from the records. A node's range is
    // cut at the last connection given, and a connection whose target is
    // not among the nodes is left out. False (and an empty graph) when
    // memory runs out.
    bool Init(const NodeRecord* nodes, uint32_t nodeCount, const ConnectionRecord* connections,
              uint32_t connectionCount);
    void Clear();

    // Shortest distances along the graph from the listener node at that
    // position: the listener reaches the nodes it sees directly, and each
    // node learns its next step toward the listener.
    void UpdateNodeDistanceToListener(const BUVector3& listenerPosition, uint32_t listener);
    // Rebuilds the listener's list of every graph node, nearest first.
    void SortNodesByDistanceToListener(uint32_t listener);
    const std::vector<ADPropagationNode*>& GetSortedNodes(uint32_t listener) const { return maSorted[listener]; }

    uint32_t GetNodeCount() const { return muiNodeCount; }
    uint32_t GetConnectionCount() const { return muiConnectionCount; }
    // The graph's nodes, then the listener nodes; null past them.
    ADPropagationNode* GetNode(uint32_t index) const;
    ADPropagationNode* GetListenerNode(uint32_t listener) const;

private:
    // Per listener, every graph node by its distance to that listener.
    std::vector<ADPropagationNode*> maSorted[ADPropagationNode::kListenerCount];
    ADPropagationNode* mpNodes = nullptr;
    ADPropagationConnection* mpConnections = nullptr;
    uint32_t muiConnectionCount = 0;
    uint32_t muiNodeCount = 0;
};
